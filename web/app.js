// The page: play Vireo at a chosen strength, or analyse a position or a
// game with it. The engine runs in a Web Worker (vireo-mt.js where the
// page is cross-origin isolated and so may have threads, vireo.js
// elsewhere) and is spoken to in UCI, a line a message; the board is
// chessground's, the rules chessops'.

import { Chessground } from 'chessground';
import { Chess, castlingSide, normalizeMove } from 'chessops/chess.js';
import { chessgroundDests } from 'chessops/compat.js';
import { makeFen, parseFen, INITIAL_FEN } from 'chessops/fen.js';
import { parsePgn, startingPosition } from 'chessops/pgn.js';
import { makeSan, makeSanVariation, parseSan } from 'chessops/san.js';
import { makeSquare, parseUci, roleToChar, squareRank } from 'chessops/util.js';

const $ = (id) => document.getElementById(id);

// ---- The engine -------------------------------------------------------

// One search at a time: a new one first stops the one running and waits
// for its bestmove, so that no reply is taken for another's.
class Engine {
  constructor(script) {
    this.worker = new Worker(script);
    this.listeners = new Set();
    this.running = null;
    this.worker.onmessage = (event) => {
      for (const listener of [...this.listeners]) listener(event.data);
    };
  }

  send(line) {
    this.worker.postMessage(line);
  }

  next(pattern) {
    return new Promise((resolve) => {
      const listener = (line) => {
        if (!pattern.test(line)) return;
        this.listeners.delete(listener);
        resolve(line);
      };
      this.listeners.add(listener);
    });
  }

  async start() {
    this.send('uci');
    const lines = [];
    const collect = (line) => lines.push(line);
    this.listeners.add(collect);
    await this.next(/^uciok$/);
    this.listeners.delete(collect);
    this.name = (lines.find((line) => line.startsWith('id name ')) || 'id name ?').slice(8);
    await this.ready();
  }

  async ready() {
    this.send('isready');
    await this.next(/^readyok$/);
  }

  async stop() {
    if (!this.running) return;
    this.send('stop');
    await this.running;
  }

  // Sends the lines, then go; info lines go to onInfo; resolves with the
  // bestmove line's move.
  async search(lines, go, onInfo) {
    await this.stop();
    for (const line of lines) this.send(line);
    const info = (line) => {
      if (line.startsWith('info ')) onInfo(parseInfo(line));
    };
    this.listeners.add(info);
    this.running = this.next(/^bestmove /).then((line) => {
      this.listeners.delete(info);
      this.running = null;
      return line.split(' ')[1];
    });
    this.send(go);
    return this.running;
  }
}

// The fields of an info line that carries a line: multipv, depth, score
// (cp or mate, from the side to move), nodes, pv.
function parseInfo(line) {
  const words = line.split(' ');
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === 'score') {
      info.score = { kind: words[i + 1], value: Number(words[i + 2]) };
      i += 2;
      while (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') i++;
    } else if (['multipv', 'depth', 'seldepth', 'nodes', 'time', 'nps'].includes(word)) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}

// ---- Moves between the engine's text and chessops ---------------------

function moveOfUci(pos, text) {
  const move = parseUci(text);
  return move ? normalizeMove(pos, move) : undefined;
}

// The engine's form of a castling is the king's two steps.
function uciOfMove(pos, move) {
  const side = castlingSide(pos, move);
  let to = move.to;
  if (side) to = squareRank(move.from) * 8 + (side === 'h' ? 6 : 2);
  return makeSquare(move.from) + makeSquare(to) + (move.promotion ? roleToChar(move.promotion) : '');
}

function isLegal(pos, move) {
  return move !== undefined && pos.isLegal(move);
}

// White's share of the bar for a score from the side to move.
function whiteShare(score, turn) {
  if (!score) return 50;
  const sign = turn === 'white' ? 1 : -1;
  if (score.kind === 'mate') return sign * score.value > 0 ? 100 : 0;
  const cp = sign * score.value;
  return 100 / (1 + Math.exp(-cp / 250));
}

function scoreText(score, turn) {
  if (!score) return '';
  const sign = turn === 'white' ? 1 : -1;
  if (score.kind === 'mate') return (sign * score.value > 0 ? '#' : '#-') + Math.abs(score.value);
  const pawns = (sign * score.value) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

// ---- The page ---------------------------------------------------------

const page = {
  mode: 'play',
  engine: null,
  start: Chess.default(), // the position the game or the analysis starts from
  pos: Chess.default(), // the position on the board
  history: [], // moves from start: {move, uci, san}
  viewed: 0, // moves of history on the board, in the analysis view
  you: 'white',
  clock: null, // {you, engine, increment, running, since}
  over: false,
  lines: new Map(), // the analysis' lines by multipv
  analysing: false,
};

const board = Chessground($('board'), {
  fen: INITIAL_FEN,
  movable: { free: false, showDests: true, events: { after: (orig, dest) => onBoardMove(orig, dest) } },
  premovable: { enabled: false },
  highlight: { lastMove: true, check: true },
});

function positionAfter(count) {
  const pos = page.start.clone();
  for (const entry of page.history.slice(0, count)) pos.play(entry.move);
  return pos;
}

function drawBoard() {
  const pos = page.pos;
  const last = page.history[page.viewed - 1];
  const mover = page.mode === 'play' ? page.you : pos.turn;
  const movable = !page.over && (page.mode === 'analyse' || pos.turn === page.you);
  board.set({
    fen: makeFen(pos.toSetup()),
    turnColor: pos.turn,
    orientation: page.mode === 'play' ? page.you : board.state.orientation,
    check: pos.isCheck() ? pos.turn : false,
    lastMove: last ? [makeSquare(last.move.from), makeSquare(last.move.to)] : undefined,
    movable: { color: movable ? mover : undefined, dests: movable ? chessgroundDests(pos) : new Map() },
  });
}

// The moves as a game score ("1. e4 e5 2. Nf3"), the one on the board marked.
function drawMoves(list, clickable) {
  list.replaceChildren();
  const pos = page.start.clone();
  page.history.forEach((entry, index) => {
    if (pos.turn === 'white' || index === 0) {
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = pos.fullmoves + (pos.turn === 'white' ? '.' : '...');
      list.append(number);
    }
    const item = document.createElement('span');
    item.className = 'move' + (index === page.viewed - 1 ? ' current' : '');
    item.textContent = entry.san;
    if (clickable) item.onclick = () => viewMove(index + 1);
    list.append(item);
    pos.play(entry.move);
  });
}

function drawEval(score, turn) {
  const share = whiteShare(score, turn);
  $('eval-white').style.height = share + '%';
  $('eval-text').textContent = score ? scoreText(score, turn) : '';
}

function status(text) {
  $('status').textContent = text;
}

function outcomeText(pos) {
  const outcome = pos.outcome();
  if (!outcome) return '';
  if (!outcome.winner) return pos.isStalemate() ? 'Draw by stalemate.' : 'Draw.';
  return (outcome.winner === 'white' ? 'White' : 'Black') + ' wins' + (pos.isCheckmate() ? ' by checkmate.' : '.');
}

// A move made on the board: asks for the piece of a promotion first.
let promotionChoice = null;
async function onBoardMove(orig, dest) {
  const from = parseSquareName(orig);
  const to = parseSquareName(dest);
  let move = normalizeMove(page.pos, { from, to });
  const pawn = page.pos.board.get(from)?.role === 'pawn';
  if (pawn && (squareRank(to) === 0 || squareRank(to) === 7)) {
    move = { from, to, promotion: await choosePromotion() };
  }
  if (!isLegal(page.pos, move)) return drawBoard();
  playMove(move);
}

function parseSquareName(name) {
  return name.charCodeAt(0) - 97 + 8 * (name.charCodeAt(1) - 49);
}

function choosePromotion() {
  $('promotion').hidden = false;
  return new Promise((resolve) => {
    promotionChoice = (role) => {
      $('promotion').hidden = true;
      promotionChoice = null;
      resolve(role);
    };
  });
}
for (const button of $('promotion').querySelectorAll('button')) {
  button.onclick = () => promotionChoice && promotionChoice(button.dataset.role);
}

function addMove(move) {
  const entry = { move, uci: uciOfMove(page.pos, move), san: makeSan(page.pos, move) };
  page.history.length = page.viewed;
  page.history.push(entry);
  const pos = page.pos.clone(); // a new object: searches of the old one know theirs is gone
  pos.play(move);
  page.pos = pos;
  page.viewed = page.history.length;
}

function playMove(move) {
  if (page.mode === 'analyse') {
    addMove(move);
    showAnalysis();
    return;
  }
  tickClock();
  addMove(move);
  if (page.clock) page.clock.you += page.clock.increment;
  afterGameMove();
}

// ---- Playing ----------------------------------------------------------

function tickClock() {
  const clock = page.clock;
  if (!clock || !clock.running) return;
  const now = performance.now();
  const side = page.pos.turn === page.you ? 'you' : 'engine';
  clock[side] -= (now - clock.since) / 1000;
  clock.since = now;
  if (clock[side] <= 0 && !page.over) {
    clock[side] = 0;
    endGame(side === 'you' ? 'You lost on time.' : 'Vireo lost on time.');
  }
}

function drawClock() {
  const clock = page.clock;
  $('clocks').hidden = !clock;
  if (!clock) return;
  const text = (seconds) => {
    const s = Math.max(0, Math.ceil(seconds));
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  };
  $('clock-you').textContent = 'You ' + text(clock.you);
  $('clock-engine').textContent = 'Vireo ' + text(clock.engine);
}
setInterval(() => {
  if (page.mode !== 'play') return;
  tickClock();
  drawClock();
}, 200);

function endGame(text) {
  page.over = true;
  if (page.clock) page.clock.running = false;
  page.engine.stop();
  status(text);
  drawBoard();
}

function afterGameMove() {
  drawMoves($('game-moves'), false);
  drawBoard();
  if (page.pos.isEnd()) return endGame(outcomeText(page.pos));
  if (page.pos.turn !== page.you) engineMove();
  else status('Your move.');
}

async function configurePlay() {
  const strength = $('strength').value;
  const engine = page.engine;
  await engine.stop();
  if (strength === 'full') {
    engine.send('setoption name UCI_LimitStrength value false');
  } else {
    engine.send('setoption name UCI_LimitStrength value true');
    engine.send('setoption name UCI_Elo value ' + strength);
  }
  engine.send('setoption name MultiPV value 1');
  engine.send('setoption name Threads value ' + page.threads);
}

async function engineMove() {
  status('Vireo is thinking…');
  const clock = page.clock;
  let go = 'go movetime 1000';
  if (clock) {
    const ms = (seconds) => Math.max(1, Math.round(seconds * 1000));
    const white = page.you === 'white' ? clock.you : clock.engine;
    const black = page.you === 'white' ? clock.engine : clock.you;
    const inc = ms(clock.increment);
    go = `go wtime ${ms(white)} btime ${ms(black)} winc ${inc} binc ${inc}`;
    clock.running = true;
    clock.since = performance.now();
  }
  const startFen = makeFen(page.start.toSetup());
  const moves = page.history.map((entry) => entry.uci).join(' ');
  const number = page.game;
  const reply = await page.engine.search(
    [`position fen ${startFen}${moves ? ' moves ' + moves : ''}`], go,
    (info) => info.score && (!info.multipv || info.multipv === 1) && drawEval(info.score, page.pos.turn));
  if (number !== page.game || page.over || page.mode !== 'play') return;
  const move = moveOfUci(page.pos, reply);
  if (!isLegal(page.pos, move)) return endGame('Vireo sent a move that is not legal: ' + reply);
  tickClock();
  addMove(move);
  if (clock) clock.engine += clock.increment;
  afterGameMove();
}

async function newGame() {
  page.game = (page.game || 0) + 1;
  // No move is taken until the engine is set for the new game.
  page.over = true;
  status('Starting a new game…');
  page.you = $('colour').value;
  page.start = Chess.default();
  page.pos = Chess.default();
  page.history = [];
  page.viewed = 0;
  drawBoard();
  const seconds = Number($('clock').value);
  page.clock = seconds ? { you: seconds, engine: seconds, increment: seconds === 180 ? 2 : 5, running: false } : null;
  drawEval(null);
  drawClock();
  await configurePlay();
  page.engine.send('ucinewgame');
  await page.engine.ready();
  page.over = false;
  afterGameMove();
}

// ---- Analysing --------------------------------------------------------

// A FEN, or a PGN game whose moves then stand in the move list.
function loadText(text) {
  text = text.trim();
  if (!text) return 'Paste a FEN or a PGN game first.';
  const setup = parseFen(text);
  if (setup.isOk) {
    const pos = Chess.fromSetup(setup.value);
    if (pos.isErr) return 'Not a legal position: ' + pos.error.message;
    page.start = pos.value;
    page.history = [];
  } else {
    const games = parsePgn(text);
    if (games.length === 0) return 'Neither a FEN nor a PGN game.';
    const game = games[0];
    const start = startingPosition(game.headers);
    if (start.isErr) return 'The game\'s starting position is not legal.';
    page.start = start.value;
    page.history = [];
    const pos = page.start.clone();
    for (const node of game.moves.mainline()) {
      const move = parseSan(pos, node.san);
      if (!move) return loaded(`Move ${node.san} is not legal: the game is read up to it.`);
      page.history.push({ move, uci: uciOfMove(pos, move), san: makeSan(pos, move) });
      pos.play(move);
    }
  }
  return loaded('');
}

function loaded(message) {
  page.viewed = page.history.length;
  page.pos = positionAfter(page.viewed);
  return message;
}

function viewMove(count) {
  page.viewed = count;
  page.pos = positionAfter(count);
  showAnalysis();
}

function drawLines() {
  const body = $('lines').querySelector('tbody');
  body.replaceChildren();
  const pos = page.pos;
  for (const key of [...page.lines.keys()].sort((a, b) => a - b)) {
    const info = page.lines.get(key);
    const moves = [];
    const walk = pos.clone();
    for (const text of info.pv) {
      const move = moveOfUci(walk, text);
      if (!isLegal(walk, move)) break;
      moves.push(move);
      walk.play(move);
    }
    const row = document.createElement('tr');
    for (const text of [scoreText(info.score, pos.turn), String(info.depth), String(info.nodes),
      makeSanVariation(pos, moves)]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    body.append(row);
  }
  const best = page.lines.get(1);
  drawEval(best && best.score, pos.turn);
}

async function showAnalysis() {
  drawBoard();
  drawMoves($('analysis-moves'), true);
  page.lines = new Map();
  drawLines();
  if (page.pos.isEnd()) {
    await page.engine.stop();
    $('analysis-status').textContent = outcomeText(page.pos);
    return;
  }
  if (page.analysing) analyse();
}

async function analyse() {
  page.analysing = true;
  $('analyse-toggle').textContent = 'Stop';
  const engine = page.engine;
  await engine.stop();
  const count = Number($('multipv').value);
  const fen = makeFen(page.pos.toSetup());
  const position = page.pos;
  $('analysis-status').textContent = 'Analysing…';
  page.lines = new Map();
  const search = engine.search([
    'setoption name UCI_LimitStrength value false',
    'setoption name Threads value ' + page.threads,
    'setoption name MultiPV value ' + count,
    'position fen ' + fen,
  ], 'go infinite', (info) => {
    if (!info.pv || !info.score || position !== page.pos) return;
    page.lines.set(info.multipv || 1, info);
    drawLines();
  });
  await search;
  if (position === page.pos) $('analysis-status').textContent = 'Stopped.';
}

async function stopAnalysis() {
  page.analysing = false;
  $('analyse-toggle').textContent = 'Analyse';
  await page.engine.stop();
}

// ---- Modes and start-up -----------------------------------------------

async function setMode(mode) {
  if (page.mode === mode) return;
  page.mode = mode;
  $('tab-play').setAttribute('aria-pressed', String(mode === 'play'));
  $('tab-analyse').setAttribute('aria-pressed', String(mode === 'analyse'));
  $('play-panel').hidden = mode !== 'play';
  $('analyse-panel').hidden = mode !== 'analyse';
  await stopAnalysis();
  if (mode === 'play') {
    newGame();
  } else {
    page.game = (page.game || 0) + 1; // a move still coming is dropped
    if (page.clock) page.clock.running = false;
    page.over = false;
    page.viewed = page.history.length;
    showAnalysis();
  }
}

async function main() {
  const threads = self.crossOriginIsolated ? 'vireo-mt.js' : 'vireo.js';
  page.threads = self.crossOriginIsolated ? Math.min(4, navigator.hardwareConcurrency || 1) : 1;
  page.engine = new Engine(threads);
  await page.engine.start();
  page.engine.send('setoption name OwnBook value false');
  $('engine-name').textContent = `${page.engine.name}, ${page.threads} thread${page.threads > 1 ? 's' : ''}`;
  $('tab-play').onclick = () => setMode('play');
  $('tab-analyse').onclick = () => setMode('analyse');
  $('new-game').onclick = () => newGame();
  $('load-position').onclick = () => {
    const message = loadText($('position-text').value);
    $('analysis-status').textContent = message;
    showAnalysis();
  };
  $('analyse-toggle').onclick = () => (page.analysing ? stopAnalysis() : analyse());
  $('multipv').onchange = () => page.analysing && analyse();
  await newGame();
  document.body.dataset.ready = 'true';
}

// For tests and for pages that embed this one: the state, and moves by text.
window.vireoPage = {
  state: () => ({
    mode: page.mode,
    fen: makeFen(page.pos.toSetup()),
    moves: page.history.map((entry) => entry.uci),
    lines: [...page.lines.values()].map((info) => ({ ...info })),
    over: page.over,
  }),
  play: (text) => {
    const move = moveOfUci(page.pos, text);
    if (isLegal(page.pos, move)) playMove(move);
  },
};

main();
