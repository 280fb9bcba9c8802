// Parses Firestore security rules files, as the console would before deploying them; the emulator the
// tests use does not read rules at all.
//   node check-rules.cjs FILE...   exits 1 naming the file, line and column of the first fault in each
// The parser must also refuse each file with one fault put in, or a parser that takes anything would pass.
'use strict';
const fs = require('fs');
const prettier = require('prettier');
const plugin = require.resolve('prettier-plugin-firestore-rules');

function fault(text) {
  try {
    prettier.format(text, { parser: 'firestore', plugins: [plugin] });
    return null;
  } catch (error) {
    const where = error.loc || error.location;
    const at = where && where.start ? `${where.start.line}:${where.start.column}` : '?';
    return `${at}: ${error.message.split('\n')[0]}`;
  }
}

let failed = false;
for (const file of process.argv.slice(2)) {
  const text = fs.readFileSync(file, 'utf8');
  const found = fault(text);
  if (found) {
    console.error(`${file}:${found}`);
    failed = true;
    continue;
  }
  // The last block loses its closing brace.
  const broken = text.replace(/\}\s*$/, '\n');
  if (broken === text || !fault(broken)) {
    console.error(`${file}: the parser took the file with a fault put in; it checks nothing`);
    failed = true;
    continue;
  }
  console.log(`${file}: well formed`);
}
process.exit(failed ? 1 : 0);
