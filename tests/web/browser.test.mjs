// The web pages' engine and its page in a real browser: headless Chromium
// (Debian's package, found on PATH or named by VIREO_CHROMIUM) driven by
// playwright-core, against build/web (or VIREO_WEB_DIR) served by
// tools/serve.py on 127.0.0.1. The workers are spoken to as a page would:
// new Worker(file), a UCI line a message, a message an output line.
// Screenshots of the page's views are kept in the served folder's
// screenshots/ for a person to look at.
//
//   node --test tests/web/browser.test.mjs

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const web = path.resolve(process.env.VIREO_WEB_DIR || path.join(root, 'build', 'web'));
const shots = path.join(web, 'screenshots');
// The packages the build installed from npm (tools/web_page.sh).
const npm = path.join(web, 'npm', 'node_modules');
const { chromium } = createRequire(path.join(npm, 'x.js'))('playwright-core');
const { Chess, normalizeMove } = await import(pathToFileURL(path.join(npm, 'chessops/dist/esm/chess.js')));
const { parseUci } = await import(pathToFileURL(path.join(npm, 'chessops/dist/esm/util.js')));

// Generous: these only turn a hang into a failure.
const TIMEOUT = 30000;

function findChromium() {
  if (process.env.VIREO_CHROMIUM) return process.env.VIREO_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(folder, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('chromium is not on PATH (apt-get install --no-install-recommends chromium)');
}

// tools/serve.py on a free port; resolves with its address.
function serve(extra) {
  const server = spawn('python3', [path.join(root, 'tools', 'serve.py'), '--port', '0', '--dir', web, ...extra],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.on('exit', (code) => reject(new Error('tools/serve.py ended with status ' + code)));
    readline.createInterface({ input: server.stdout }).once('line', (line) => resolve(line.split(' ')[1]));
  });
}

const servers = [];
let browser;
let isolated;
let plain;

before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  [isolated, plain] = await Promise.all([serve([]), serve(['--no-isolation'])]);
  browser = await chromium.launch({
    executablePath: findChromium(),
    // The machine's network is not the browser's business.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  for (const server of servers) server.kill();
});

async function newPage(base, file) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 640 } });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  // Any document of the origin will do for a worker; a missing one too.
  await page.goto(base + (file || 'no-such-page'));
  return page;
}

// Runs the steps in the page against new Worker(script): {send: LINE},
// {file: NAME, bytes: [...]} (a file for the engine's file system),
// {wait: PATTERN} (the first line matching after the last step), {sleep:
// MS}. Resolves with every line and the times of the sends and matches, in
// milliseconds from the worker's start.
function talk(page, script, steps) {
  return page.evaluate(async ({ script, steps, timeout }) => {
    const start = performance.now();
    const worker = new Worker(script);
    const lines = [];
    const times = [];
    let waiting = null;
    worker.onmessage = (event) => {
      lines.push(event.data);
      if (waiting && waiting.pattern.test(event.data)) waiting.resolve(event.data);
    };
    worker.onerror = (event) => waiting && waiting.reject(new Error('worker error: ' + event.message));
    const results = [];
    for (const step of steps) {
      if (step.send) {
        worker.postMessage(step.send);
      } else if (step.file) {
        worker.postMessage({ file: step.file, data: new Uint8Array(step.bytes) });
      } else if (step.sleep) {
        await new Promise((resolve) => setTimeout(resolve, step.sleep));
      } else {
        const pattern = new RegExp(step.wait);
        const seen = lines.slice(results.seenCount || 0).find((line) => pattern.test(line));
        const line = seen || await new Promise((resolve, reject) => {
          waiting = { pattern, resolve, reject };
          setTimeout(() => reject(new Error('no line matched ' + step.wait + ' in ' + timeout + ' ms; last: '
            + lines.slice(-3).join(' | '))), timeout);
        });
        waiting = null;
        results.seenCount = lines.length;
        results.push(line);
      }
      times.push(performance.now() - start);
    }
    worker.terminate();
    return { lines, times, matches: results };
  }, { script, steps, timeout: TIMEOUT });
}

function assertLegalReply(moves, bestmoveLine) {
  const pos = Chess.default();
  for (const text of moves) pos.play(normalizeMove(pos, parseUci(text)));
  const reply = bestmoveLine.split(' ')[1];
  const move = parseUci(reply);
  assert.ok(move && pos.isLegal(normalizeMove(pos, move)), `bestmove ${reply} is not legal after ${moves}`);
}

test('vireo.js in a page that is not isolated: uci, isready, a movetime search', async () => {
  const page = await newPage(plain);
  const run = await talk(page, 'vireo.js', [
    { send: 'uci' }, { wait: '^uciok$' }, { send: 'isready' }, { wait: '^readyok$' },
    { send: 'position startpos moves e2e4' }, { send: 'go movetime 500' }, { wait: '^bestmove ' },
  ]);
  assert.ok(run.lines.includes('id name Vireo II 280513_wasm'), run.lines.slice(0, 5).join('\n'));
  assertLegalReply(['e2e4'], run.matches[2]);
  await page.close();
});

// One entry of a book in the 16-byte format: the start position's key,
// a2a3 (a move no search of the start position plays), weight 1.
const BOOK = [0x46, 0x3b, 0x96, 0x18, 0x16, 0x91, 0xfc, 0x9c, 0x02, 0x10, 0x00, 0x01, 0, 0, 0, 0];

test('vireo.js: a book posted as a file is played from; quit ends the worker', async () => {
  const page = await newPage(plain);
  const run = await talk(page, 'vireo.js', [
    { file: '/books/one.bin', bytes: BOOK }, { send: 'setoption name OwnBook value true' },
    { send: 'setoption name BookFile value /books/one.bin' }, { send: 'position startpos' },
    { send: 'go depth 8' }, { wait: '^bestmove ' },
    { send: 'quit' }, { send: 'isready' }, { sleep: 500 },
  ]);
  await page.close();
  assert.equal(run.matches[0], 'bestmove a2a3');
  assert.ok(run.lines.some((line) => / nodes 0 pv a2a3$/.test(line)), run.lines.join('\n'));
  assert.ok(!run.lines.includes('readyok'), 'isready answered after quit');
});

// The test tablebases beside the checkout (../shared/data/syzygy).
const SYZYGY = path.resolve(root, '..', 'shared', 'data', 'syzygy');
const CI = ['true', '1', 'yes'].includes((process.env.CI || '').toLowerCase());

test('vireo-mt.js: tablebases posted as files are loaded and probed', async (t) => {
  const names = ['KQvK.rtbw', 'KQvK.rtbz'];
  if (!names.every((name) => fs.existsSync(path.join(SYZYGY, name)))) {
    if (CI) assert.fail('missing under CI: the test tablebases in ' + SYZYGY);
    return t.skip('no test tablebases in ' + SYZYGY);
  }
  const page = await newPage(isolated);
  const run = await talk(page, 'vireo-mt.js', [
    ...names.map((name) => ({ file: '/syzygy/' + name, bytes: [...fs.readFileSync(path.join(SYZYGY, name))] })),
    { send: 'setoption name Threads value 2' }, { send: 'setoption name SyzygyPath value /syzygy' },
    { send: 'position fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1' }, { send: 'go depth 6' }, { wait: '^bestmove ' },
  ]);
  await page.close();
  assert.ok(run.lines.includes('info string found 1 WDL and 1 DTZ tables, up to 3 men'), run.lines.join('\n'));
  assert.ok(run.lines.some((line) => / score cp 19999 /.test(line)), 'no tablebase win in the lines');
});

// go infinite, stop a second later: the bestmove comes within a second.
async function stopped(base, script, options) {
  const page = await newPage(base);
  const run = await talk(page, script, [
    ...options.map((line) => ({ send: line })), { send: 'isready' }, { wait: '^readyok$' },
    { send: 'position startpos moves e2e4' }, { send: 'go infinite' }, { sleep: 1000 },
    { send: 'isready' }, { wait: '^readyok$' }, { send: 'stop' }, { wait: '^bestmove ' },
  ]);
  await page.close();
  const stop = run.times[run.times.length - 2];
  const reply = run.times[run.times.length - 1];
  assert.ok(reply - stop < 1000, `bestmove ${Math.round(reply - stop)} ms after stop`);
  assertLegalReply(['e2e4'], run.matches[run.matches.length - 1]);
  return run;
}

test('vireo.js: stop ends go infinite, isready answered during it', async () => {
  const run = await stopped(plain, 'vireo.js', ['setoption name Threads value 4']);
  assert.ok(run.lines.includes('info string Threads 4 is more than this build can run: 1 is used'));
});

test('vireo-mt.js, cross-origin isolated: four threads, stop ends go infinite', async () => {
  const run = await stopped(isolated, 'vireo-mt.js', ['uci', 'setoption name Threads value 4']);
  assert.ok(run.lines.includes('id name Vireo II 280513_wasm_mt'));
  assert.ok(!run.lines.some((line) => line.startsWith('info string')), run.lines.join('\n'));
});

function square(box, name, orientation) {
  const file = name.charCodeAt(0) - 97;
  const rank = name.charCodeAt(1) - 49;
  const column = orientation === 'white' ? file : 7 - file;
  const row = orientation === 'white' ? 7 - rank : rank;
  return { x: box.x + (column + 0.5) * box.width / 8, y: box.y + (row + 0.5) * box.height / 8 };
}

async function openPage(base) {
  const page = await newPage(base, 'index.html');
  await page.waitForSelector('body[data-ready="true"]', { timeout: TIMEOUT });
  return page;
}

// The page takes vireo.js where it is not isolated, vireo-mt.js where it is.
test('the page, not isolated: a move played on the board by clicks gets the engine\'s reply', async () => {
  const page = await openPage(plain);
  assert.match(await page.textContent('#engine-name'), /_wasm, 1 thread$/);
  await page.selectOption('#clock', '0');
  await page.selectOption('#strength', '1600');
  await page.click('#new-game');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move.');
  const box = await page.locator('#board').boundingBox();
  for (const name of ['e2', 'e4']) {
    const point = square(box, name, 'white');
    await page.mouse.click(point.x, point.y);
  }
  await page.waitForFunction(() => window.vireoPage.state().moves.length === 2, null, { timeout: TIMEOUT });
  const state = await page.evaluate(() => window.vireoPage.state());
  assert.equal(state.moves[0], 'e2e4');
  assertLegalReply(['e2e4'], 'bestmove ' + state.moves[1]);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move.');
  await page.screenshot({ path: path.join(shots, 'play.png') });
  await page.close();
});

test('the page, isolated: the analysis of a pasted FEN shows depth, score and line, three of them', async () => {
  const page = await openPage(isolated);
  assert.match(await page.textContent('#engine-name'), /_wasm_mt, \d+ threads?$/);
  await page.click('#tab-analyse');
  const fen = 'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4';
  await page.fill('#position-text', fen);
  await page.click('#load-position');
  await page.selectOption('#multipv', '3');
  await page.click('#analyse-toggle');
  await page.waitForFunction(() => {
    const lines = window.vireoPage.state().lines;
    return lines.length === 3 && lines.every((info) => info.depth >= 10);
  }, null, { timeout: TIMEOUT });
  const rows = await page.$$eval('#lines tbody tr',
    (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
  assert.equal(rows.length, 3);
  for (const [score, depth, nodes, line] of rows) {
    assert.match(score, /^([+-]?\d+\.\d\d|#-?\d+)$/);
    assert.ok(Number(depth) >= 10 && Number(nodes) > 0, `depth ${depth}, nodes ${nodes}`);
    assert.match(line, /^4\. [a-hKQRBNO]/);
  }
  assert.equal((await page.evaluate(() => window.vireoPage.state())).fen, fen);
  await page.screenshot({ path: path.join(shots, 'analysis.png') });
  await page.click('#analyse-toggle');
  await page.waitForFunction(() => document.getElementById('analysis-status').textContent === 'Stopped.');
  await page.close();
});

test('the page: a pawn reaching the last rank becomes the piece chosen', async () => {
  const page = await openPage(plain);
  await page.click('#tab-analyse');
  await page.fill('#position-text', '8/P6k/8/8/8/8/8/K7 w - - 0 1');
  await page.click('#load-position');
  const box = await page.locator('#board').boundingBox();
  for (const name of ['a7', 'a8']) {
    const point = square(box, name, 'white');
    await page.mouse.click(point.x, point.y);
  }
  await page.click('#promotion button[data-role="knight"]');
  await page.waitForFunction(() => window.vireoPage.state().moves.length === 1);
  assert.deepEqual((await page.evaluate(() => window.vireoPage.state())).moves, ['a7a8n']);
  await page.close();
});
