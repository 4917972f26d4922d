#!/usr/bin/env node
// The web pages' engine as a command-line program for node: UCI on
// standard input and output, arguments as the native program's (`bench`),
// the machine's files where a native program finds them.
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

// The machine's folders, each at its own path in the engine's file system
// (which is in memory, as a page's is), so that a book or tablebases are
// named as for a native program; relative names from the current folder.
function mountMachine(FS) {
  const NODEFS = FS.filesystems.NODEFS;
  for (const name of fs.readdirSync('/')) {
    const folder = '/' + name;
    if (['dev', 'proc', 'sys'].includes(name)) continue;
    try {
      if (!fs.statSync(folder).isDirectory()) continue;
    } catch (error) {
      continue;
    }
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    FS.mount(NODEFS, { root: folder }, folder);
  }
  try {
    FS.chdir(process.cwd());
  } catch (error) {
    // A current folder that is gone, or not among those above: "/".
  }
}

const engine = {
  arguments: process.argv.slice(2),
  preRun: [(module) => mountMachine(module.FS)],
  // The loader would fetch() the file by its path, which node cannot.
  wasmBinary: fs.readFileSync(script.replace(/\.js$/, '.wasm')),
  print: (line) => process.stdout.write(line + '\n'),
  printErr: (line) => process.stderr.write(line + '\n'),
  onExit: (status) => process.exit(status),
};

Vireo(engine);
process.stdin.on('data', (bytes) => engine.vireoSend(new Uint8Array(bytes)));
process.stdin.on('end', () => engine.vireoEnd());
