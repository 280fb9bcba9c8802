import Lakvora

GameStub {
    game: GameProvider
    title: "Green Mavelo"
}
