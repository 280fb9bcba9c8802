import Lakvora

GameStub {
    game: RoulletProvider
    title: "Roulette"
}
