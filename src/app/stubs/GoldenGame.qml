import Lakvora

GameStub {
    game: GoldenProvider
    title: "Golden Tovrin"
}
