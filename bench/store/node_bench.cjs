// The official Node client's side of the store benchmark: N sequential gets and N sequential single-write
// commits against FIRESTORE_EMULATOR_HOST. Prints one JSON line of per-operation times in microseconds.
'use strict';
const { Firestore } = require('@google-cloud/firestore');

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const [projectId, countText] = process.argv.slice(2);
  const count = Number(countText);
  const db = new Firestore({ projectId, useBigInt: true });
  const doc = db.doc('allPlayer/bench-node');
  await doc.set({ wheel_number: 1n, last_ten_data: [1n, 2n, 3n, 4n, 5n, 6n, 7n, 8n, 9n, 0n] });
  await doc.get(); // warm the channel as the C++ side does
  const run = async (op) => {
    const times = [];
    const cpu0 = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < count; i++) {
      const s = process.hrtime.bigint();
      await op(i);
      times.push(Number(process.hrtime.bigint() - s) / 1000);
    }
    const wall = Number(process.hrtime.bigint() - t0) / 1000;
    const cpu = process.cpuUsage(cpu0);
    return { medianUs: median(times), wallUs: wall, cpuUsPerOp: (cpu.user + cpu.system) / count };
  };
  const get = await run(() => doc.get());
  const commit = await run((i) => doc.update({ wheel_number: BigInt(i % 10) }));
  process.stdout.write(JSON.stringify({ get, commit }) + '\n');
  await db.terminate();
}
main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
