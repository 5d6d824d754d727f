#!/usr/bin/env node
// Writes a reference file of phrases: each line of the inputs as the npm package
// budoux 0.9.2 splits it, loadDefaultJapaneseParser().parse(line), its phrases
// joined by U+001F. The inputs may be reference files themselves (U+001F is taken
// out of them first), so that a reference file regenerates itself:
//
//   npm install --prefix SCRATCH budoux@0.9.2
//   node tools/make_phrase_reference.js SCRATCH/node_modules/budoux OUTPUT INPUT...
//
// Lines end with LF; a CR before it is part of the line. Stops, writing nothing,
// unless the package is that version.
'use strict';
const fs = require('fs');
const path = require('path');

const [pkg, output, ...inputs] = process.argv.slice(2);
if (!pkg || !output || inputs.length === 0) {
  console.error('usage: make_phrase_reference.js BUDOUX_PACKAGE OUTPUT INPUT...');
  process.exit(2);
}
const version = JSON.parse(fs.readFileSync(path.join(pkg, 'package.json'), 'utf8')).version;
if (version !== '0.9.2') {
  console.error(`make_phrase_reference: budoux ${version} found, 0.9.2 expected; nothing written`);
  process.exit(1);
}
const parser = require(path.resolve(pkg)).loadDefaultJapaneseParser();
const SEP = '\u001f';

let text = inputs.map((f) => fs.readFileSync(f, 'utf8')).join('');
text = text.split(SEP).join('');
if (text.endsWith('\n')) text = text.slice(0, -1);
const lines = text.split('\n').map((line) => parser.parse(line).join(SEP));
fs.writeFileSync(output, lines.join('\n') + '\n');
