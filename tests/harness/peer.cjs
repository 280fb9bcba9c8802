// The official Node client as an independent peer, pointed at FIRESTORE_EMULATOR_HOST.
//   node peer.cjs write PROJECT DOCPATH   typed JSON fields on stdin, written with set()
//   node peer.cjs read PROJECT DOCPATH    prints the document's fields as typed JSON
//   node peer.cjs list PROJECT COLLPATH   prints [{"id": ..., "fields": typed JSON}] of the collection
// Typed JSON is the store's REST shape: {"n": {"integerValue": "5"}, "t": {"timestampValue": "...Z"}}.
'use strict';
const { Firestore, Timestamp } = require('@google-cloud/firestore');

function decode(typed) {
  const [[type, v]] = Object.entries(typed);
  switch (type) {
    case 'nullValue': return null;
    case 'booleanValue': return v;
    case 'integerValue': return BigInt(v);
    case 'doubleValue': return typeof v === 'number' ? v : Number(v);
    case 'stringValue': return v;
    case 'timestampValue': return Timestamp.fromDate(new Date(v));
    case 'arrayValue': return (v.values || []).map(decode);
    case 'mapValue': return decodeFields(v.fields || {});
    default: throw new Error(`unknown type ${type}`);
  }
}
function decodeFields(fields) {
  const out = {};
  for (const [k, v] of Object.entries(fields)) out[k] = decode(v);
  return out;
}

function encode(v) {
  if (v === null) return { nullValue: null };
  if (typeof v === 'boolean') return { booleanValue: v };
  if (typeof v === 'bigint') return { integerValue: v.toString() };
  if (typeof v === 'number') {
    if (Number.isNaN(v)) return { doubleValue: 'NaN' };
    if (!Number.isFinite(v)) return { doubleValue: v > 0 ? 'Infinity' : '-Infinity' };
    return { doubleValue: v };
  }
  if (typeof v === 'string') return { stringValue: v };
  if (v instanceof Timestamp) return { timestampValue: v.toDate().toISOString() };
  if (Array.isArray(v)) return { arrayValue: { values: v.map(encode) } };
  if (typeof v === 'object') return { mapValue: { fields: encodeFields(v) } };
  throw new Error(`cannot encode ${typeof v}`);
}
function encodeFields(obj) {
  const out = {};
  for (const [k, v] of Object.entries(obj)) out[k] = encode(v);
  return out;
}

async function main() {
  const [command, projectId, path] = process.argv.slice(2);
  const db = new Firestore({ projectId, useBigInt: true });
  if (command === 'write') {
    let input = '';
    for await (const chunk of process.stdin) input += chunk;
    await db.doc(path).set(decodeFields(JSON.parse(input)));
  } else if (command === 'read') {
    const snap = await db.doc(path).get();
    if (!snap.exists) throw new Error(`no document ${path}`);
    process.stdout.write(JSON.stringify(encodeFields(snap.data())) + '\n');
  } else if (command === 'list') {
    const snap = await db.collection(path).get();
    const docs = snap.docs.map((d) => ({ id: d.id, fields: encodeFields(d.data()) }));
    process.stdout.write(JSON.stringify(docs) + '\n');
  } else {
    throw new Error(`unknown command ${command}`);
  }
  await db.terminate();
}
main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
