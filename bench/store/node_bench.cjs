// The official Node client's side of the store benchmark, against FIRESTORE_EMULATOR_HOST. It takes lines
// on standard input, "get N" or "commit N", runs N sequential operations of that kind, and answers each
// with one JSON line: the per-operation times in microseconds and the client CPU they cost. "quit" ends it.
'use strict';
const { Firestore } = require('@google-cloud/firestore');
const readline = require('readline');

async function main() {
  const [projectId] = process.argv.slice(2);
  const db = new Firestore({ projectId, useBigInt: true });
  const doc = db.doc('allPlayer/bench-node');
  await doc.set({ wheel_number: 1n, last_ten_data: [1n, 2n, 3n, 4n, 5n, 6n, 7n, 8n, 9n, 0n] });
  await doc.get(); // warm the channel as the C++ side does
  let written = 0;
  const ops = { get: () => doc.get(), commit: () => doc.update({ wheel_number: BigInt(written++ % 10) }) };
  process.stdout.write('ready\n');
  for await (const line of readline.createInterface({ input: process.stdin })) {
    const [kind, countText] = line.trim().split(/\s+/);
    if (kind === 'quit') break;
    const times = [];
    const cpu0 = process.cpuUsage();
    for (let i = 0; i < Number(countText); i++) {
      const s = process.hrtime.bigint();
      await ops[kind]();
      times.push(Number(process.hrtime.bigint() - s) / 1000);
    }
    const cpu = process.cpuUsage(cpu0);
    process.stdout.write(JSON.stringify({ times, cpuUs: cpu.user + cpu.system }) + '\n');
  }
  await db.terminate();
}
main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
