// What the page's tests and figures put into the page before its scripts
// run: a log of each run (start, frames and the screen last presented,
// waits, sounds, end), the square waves Web Audio plays, and, where a case
// asks, a disk that fills up, a folder in the way of the program's file and
// blinking held in its visible phase. It wraps the programs' module factory, which the page calls
// with its own functions, so the page itself ships none of it.
'use strict';

// Runs in the page. config: {diskLimit, inTheWay, freezeBlink}.
function Harness(config) {
  const log = window.pcHarness = {
    running: false, exitCode: null, startMs: 0, sounds: [], presents: 0, firstPresentMs: null,
    lastPresentMs: null, firstFrameMs: null, waiting: false, oscillators: 0, audio: null,
    nowMs() { return this.startMs ? performance.now() - this.startMs : 0; },
    // The screen as the program last presented it: video memory's
    // characters and attributes, the cursor and the colours' mode.
    shown: null,
    screen() {
      const {cells, cursor, mono} = this.shown || Blank();
      return {cells: Array.from(cells), cursor: cursor.slice(), mono};
    },
  };
  // 80x25 cells of a character and an attribute each.
  const ScreenBytes = 80 * 25 * 2;
  const Blank = () => ({cells: new Uint8Array(ScreenBytes), cursor: [0, 0, 0, 0], mono: false});
  // The in-memory file system's number for a full disk (WASI's ENOSPC).
  const NoSpace = 51;

  // A file may grow only to the limit: writes past it come back short, and
  // then fail as on a full disk.
  function LimitWrites(fs, limit) {
    const write = fs.write;
    fs.write = (stream, buffer, offset, length, position, canOwn) => {
      if (stream.path && stream.path.startsWith('/pc/')) {
        const at = position === undefined ? stream.position : position;
        const room = Math.max(0, limit - at);
        if (room === 0 && length > 0) throw new fs.ErrnoError(NoSpace);
        length = Math.min(length, room);
      }
      return write.call(fs, stream, buffer, offset, length, position, canOwn);
    };
  }

  function Wrap(start) {
    // A bell rung as the program rings it, for the cases of the speaker.
    return (options) => start(Object.assign({}, options, {
      pcMailAddress(address) {
        log.ring = () => options.pcSound(0, 0);
        options.pcMailAddress.call(this, address);
      },
      pcStart(facts) {
        // Far longer than any test: what blinks stays in its visible phase.
        if (config.freezeBlink) facts.blinkHalfMs = 1e9;
        if (config.diskLimit !== null && config.diskLimit !== undefined) LimitWrites(this.FS, config.diskLimit);
        if (config.inTheWay) this.FS.mkdir('/pc/' + config.inTheWay);
        Object.assign(log, {running: true, exitCode: null, sounds: [], presents: 0,
                            firstPresentMs: null, lastPresentMs: null, shown: null});
        options.pcStart.call(this, facts);
        log.startMs = performance.now();
      },
      pcPresent(...args) {
        options.pcPresent.apply(this, args);
        ++log.presents;
        log.lastPresentMs = performance.now();
        const [cellsPointer, mono, row, column, visible, halfBlock] = args;
        log.shown = {cells: this.HEAPU8.slice(cellsPointer, cellsPointer + ScreenBytes),
                     cursor: [row, column, visible, halfBlock], mono: !!mono};
        if (log.firstPresentMs === null) {
          log.firstPresentMs = log.lastPresentMs;
          // The first frame that shows the program's screen.
          requestAnimationFrame(() => { log.firstFrameMs = performance.now(); });
        }
      },
      pcFinish(exitCode) {
        log.running = false;
        log.exitCode = exitCode;
        options.pcFinish.call(this, exitCode);
      },
      pcSound(kind, toneHz) {
        log.sounds.push([kind, toneHz]);
        options.pcSound.call(this, kind, toneHz);
      },
      pcWait(deadlineMs) {
        log.waiting = true;
        return options.pcWait.call(this, deadlineMs).then(() => { log.waiting = false; });
      },
    }));
  }

  let start = null;
  Object.defineProperty(window, 'Start_pc', {
    configurable: true,
    get: () => start && Wrap(start),
    set: (value) => { start = value; },
  });

  if (window.AudioContext) {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        log.audio = this;
      }
      createOscillator() {
        ++log.oscillators;
        return super.createOscillator();
      }
    };
  }
}

// Puts the harness into each document the page loads from now on.
async function InstallHarness(page, config = {}) {
  await page.evaluateOnNewDocument(Harness, config);
}

module.exports = {InstallHarness};
