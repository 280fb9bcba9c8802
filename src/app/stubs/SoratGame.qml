import Lakvora

GameStub {
    game: SoratProvider
    title: "Sorat"
}
