// Starts the local Firestore emulator on 127.0.0.1 with a free port, prints "listening HOST:PORT" and
// stops by itself when its standard input closes (the test that started it is gone) or after a time limit.
'use strict';
const { FirestoreServer } = require('@firestore-emulator/server');
const grpc = require(require.resolve('@grpc/grpc-js', { paths: [require.resolve('@firestore-emulator/server')] }));

const limitMs = Number(process.env.LAKVORA_EMULATOR_LIFETIME_MS || 30 * 60 * 1000);
const emulator = new FirestoreServer();
let stopped = false;
function stop() {
  if (stopped) return;
  stopped = true;
  emulator.stop();
  process.exit(0);
}
// The emulator's own start() listens on every interface; bind its server to loopback instead.
emulator.server.bindAsync('127.0.0.1:0', grpc.ServerCredentials.createInsecure(), (err, port) => {
  if (err) {
    console.error(`emulator: ${err.message}`);
    process.exit(1);
  }
  process.stdout.write(`listening 127.0.0.1:${port}\n`);
});
process.stdin.on('end', stop);
process.stdin.on('error', stop);
process.stdin.resume();
process.on('SIGTERM', stop);
setTimeout(stop, limitMs).unref();
