#!/usr/bin/env node
// The work of tolvern-cli --mark-phrases=$'\u200b' --output-encoding=utf-8
// --any-line-end done by the npm package budoux under node, for bench/compare.sh:
// standard input to standard output, each line through
// loadDefaultJapaneseParser().parse() with U+200B between its phrases.
// Usage: node bench/budoux-mark.js BUDOUX_PACKAGE < in.txt > out.txt
'use strict';
const fs = require('fs');
const path = require('path');

const parser = require(path.resolve(process.argv[2])).loadDefaultJapaneseParser();
const text = fs.readFileSync(0, 'utf8');
const out = text.split(/(\r\n|\r|\n)/).map((piece, i) => (i % 2 === 1 ? piece : parser.parse(piece).join('\u200b')));
fs.writeFileSync(1, out.join(''));
