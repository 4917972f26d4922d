#!/usr/bin/env node
// The web pages' engine as a command-line program for node: UCI on
// standard input and output, arguments as the native program's (`bench`).
//
//   node vireo-cli.js [bench ...]       the build without threads
//   node vireo-mt-cli.js [bench ...]    the build with threads
//
// The file's name says which engine it runs: NAME-cli.js runs NAME.js.
'use strict';

const fs = require('fs');
const path = require('path');

const script = path.join(__dirname, path.basename(__filename).replace(/-cli\.js$/, '.js'));
const Vireo = require(script);

const engine = {
  arguments: process.argv.slice(2),
  // The loader would fetch() the file by its path, which node cannot.
  wasmBinary: fs.readFileSync(script.replace(/\.js$/, '.wasm')),
  print: (line) => process.stdout.write(line + '\n'),
  printErr: (line) => process.stderr.write(line + '\n'),
  onExit: (status) => process.exit(status),
};

Vireo(engine);
process.stdin.on('data', (bytes) => engine.vireoSend(new Uint8Array(bytes)));
process.stdin.on('end', () => engine.vireoEnd());
