// The page's side of the browser back end: the canvas that shows video
// memory, the keys and paste, the speaker through Web Audio, the program's
// files, and the start of each run. The program itself, and everything
// that decides what a key means, is in the WebAssembly module.
'use strict';

(() => {
  const Columns = 80, Rows = 25, CellWidth = 9, CellHeight = 16;
  const Width = Columns * CellWidth, Height = Rows * CellHeight;  // 720x400, as the VGA drew it
  // The exact CGA colours (brown is AA5500).
  const Cga = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
               0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  const Pixel = Cga.map((rgb) => (0xff000000 | (rgb & 0xff) << 16 | (rgb & 0xff00) | rgb >> 16) >>> 0);
  // The PC blinks characters 16 frames on, 16 off. The cursor stands still:
  // each blink of it would cost the browser a whole composited frame.
  const BlinkHalfMs = 800 / 3;
  // The cursor's scan lines as the BIOS sets them: underline, half block.
  const CursorLines = [[13, 14], [8, 15]];
  const UnderlineLine = 15;  // what the monochrome underline attribute lights
  const PenBlink = 0x80, PenUnderline = 0x100;
  // The bell as the PC's routine sounds it: divisor 1331 for 31/64 s, then
  // 1/64 s of silence; bells rung while 16 still wait are dropped.
  const TimerHz = 1193182, BellHz = TimerHz / 1331, BellSoundS = 31 / 64, BellPeriodS = 0.5;
  const MaxWaitingBells = 16;
  const Programs = {
    zolty: 'Zolty\'s magical request machine',
    tormex: 'Tormex, the application generator',
  };

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), cursor = $('cursor');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(Width, Height);
  const pixels = new Uint32Array(image.data.buffer);

  let run = null;  // the running program: its module, glyphs, input queue, waiter
  let blinkFrozen = false;  // the test hook shows blinking things in their visible phase
  let audio = null;  // {context, tone, bellEnd}
  let diskLimit = null;  // bytes a file may grow to, for the tests
  let inTheWay = '';  // a folder where the program will write, for the tests
  const shown = {cells: new Uint8Array(Rows * Columns * 2), mono: false, cursor: [0, 0, 0, 0]};
  const stats = {presents: 0, firstFrameMs: null, cellsDrawn: 0, lastPresentMs: null,
                 oscillators: 0};

  // --- the screen ---

  // A monochrome attribute as the colour it shows (MDA: underline, bright, reverse).
  function MonoPen(attribute) {
    const fg = attribute & 7, bg = (attribute >> 4) & 7, bright = (attribute & 8) !== 0;
    let pen = attribute & PenBlink;
    if (bg === 7 && fg === 0) return pen | 0x70 | (bright ? 8 : 0);
    if (fg === 0) return pen;
    pen |= bright ? 15 : 7;
    if (fg === 1) pen |= PenUnderline;
    return pen;
  }

  function Phase(halfMs) {
    return blinkFrozen || Math.floor((performance.now() - run.startMs) / halfMs) % 2 === 0;
  }

  function PenOf(attribute) {
    return shown.mono ? MonoPen(attribute) : attribute;
  }

  // Draws one cell into the image: the glyph in its foreground on its
  // background, the ninth column of line-drawing characters C0h-DFh as a
  // copy of the eighth, the underline as a solid line.
  function DrawCell(row, column, character, attribute) {
    let pen = PenOf(attribute);
    if (pen & PenBlink) {
      pen &= ~PenBlink;
      if (!Phase(BlinkHalfMs)) character = 32;
    }
    if (character === 0) character = 32;
    const fg = Pixel[pen & 15], bg = Pixel[(pen >> 4) & 7];
    const glyphs = run.glyphs, at = character * CellHeight;
    const lineDrawing = character >= 0xc0 && character <= 0xdf;
    let out = row * CellHeight * Width + column * CellWidth;
    for (let line = 0; line < CellHeight; ++line, out += Width) {
      const bits = glyphs[at + line];
      const solid = (pen & PenUnderline) && line === UnderlineLine;
      for (let x = 0; x < 8; ++x) pixels[out + x] = solid || (bits & (0x80 >> x)) ? fg : bg;
      pixels[out + 8] = solid || (lineDrawing && (bits & 1)) ? fg : bg;
    }
    ++stats.cellsDrawn;
  }

  // The hardware cursor: solid scan lines in the foreground of the cell it
  // is on, over the canvas, so that moving it redraws no cell.
  function PlaceCursor() {
    const [row, column, visible, halfBlock] = shown.cursor;
    cursor.hidden = !visible || row < 0 || row >= Rows || column < 0 || column >= Columns;
    if (cursor.hidden) return;
    const scale = canvas.clientWidth / Width;
    const [first, last] = CursorLines[halfBlock];
    const rgb = Cga[PenOf(shown.cells[(row * Columns + column) * 2 + 1]) & 15];
    Object.assign(cursor.style, {
      left: canvas.offsetLeft + column * CellWidth * scale + 'px',
      top: canvas.offsetTop + (row * CellHeight + first) * scale + 'px',
      width: CellWidth * scale + 'px',
      height: (last - first + 1) * scale + 'px',
      background: '#' + rgb.toString(16).padStart(6, '0'),
    });
  }

  // Draws the cells that changed since the last frame, and the ones whose
  // blink phase changed; only their rectangle goes to the canvas.
  function Repaint(cells, forced) {
    let top = Rows, bottom = -1, left = Columns, right = -1;
    for (let row = 0; row < Rows; ++row) {
      for (let column = 0; column < Columns; ++column) {
        const at = (row * Columns + column) * 2;
        const character = cells[at], attribute = cells[at + 1];
        if (!forced(attribute) && shown.cells[at] === character &&
            shown.cells[at + 1] === attribute) {
          continue;
        }
        shown.cells[at] = character;
        shown.cells[at + 1] = attribute;
        DrawCell(row, column, character, attribute);
        top = Math.min(top, row);
        bottom = Math.max(bottom, row);
        left = Math.min(left, column);
        right = Math.max(right, column);
      }
    }
    if (bottom >= 0) {
      context.putImageData(image, 0, 0, left * CellWidth, top * CellHeight,
                           (right - left + 1) * CellWidth, (bottom - top + 1) * CellHeight);
    }
    PlaceCursor();
    ScheduleBlink();
  }

  function Blinking(attribute) {
    return (attribute & PenBlink) !== 0;
  }

  // Wakes the page at the next change of a blink phase, if anything blinks.
  function ScheduleBlink() {
    clearTimeout(run.blinkTimer);
    if (blinkFrozen || !run.running) return;
    let blinks = false;
    for (let at = 1; at < shown.cells.length && !blinks; at += 2) {
      blinks = Blinking(shown.cells[at]) && shown.cells[at - 1] !== 32 && shown.cells[at - 1] !== 0;
    }
    if (!blinks) return;
    const elapsed = performance.now() - run.startMs;
    const next = (Math.floor(elapsed / BlinkHalfMs) + 1) * BlinkHalfMs;
    run.blinkTimer = setTimeout(() => Repaint(shown.cells, Blinking), next - elapsed + 1);
  }

  function Present(cellsPointer, mono, row, column, visible, halfBlock) {
    const heap = run.module.HEAPU8;
    const cells = heap.slice(cellsPointer, cellsPointer + Rows * Columns * 2);
    const redrawAll = shown.mono !== !!mono || stats.presents === 0;
    shown.mono = !!mono;
    shown.cursor = [row, column, visible, halfBlock];
    Repaint(cells, () => redrawAll);
    ++stats.presents;
    stats.lastPresentMs = performance.now();
    if (stats.firstFrameMs === null) stats.firstFrameMs = stats.lastPresentMs;
    OfferFiles();
  }

  // Scales the 720x400 screen by the largest whole number that fits the
  // window below the page's head, in device pixels, so that every pixel
  // stays crisp.
  function FitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const room = $('stage').clientWidth * ratio;
    const tall = (window.innerHeight - $('stage').offsetTop - 8) * ratio;
    const scale = Math.max(1, Math.floor(Math.min(room / Width, tall / Height)));
    canvas.style.width = (Width * scale / ratio) + 'px';
    canvas.style.height = (Height * scale / ratio) + 'px';
    if (run) PlaceCursor();
  }

  // --- keys and paste ---

  // Keys the programs use are kept from the browser; its own chords (with
  // Ctrl+Shift or the Meta key) are left to it.
  const TakenKeys = new Set(['Enter', 'Tab', 'Backspace', 'Escape', 'Delete', 'Insert', 'Home',
    'End', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Pause',
    'Cancel', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12']);
  const FlagShift = 1, FlagCtrl = 2, FlagAlt = 4, FlagAltGraph = 8, FlagNumLock = 16, FlagPasted = 32;

  function Queue(entry) {
    run.input.push(entry);
    Wake();
  }

  function OnKeyDown(event) {
    StartAudio();
    if (!run || !run.running) return;
    if (event.metaKey || (event.ctrlKey && event.shiftKey && !event.altKey)) return;
    const flags = (event.shiftKey ? FlagShift : 0) | (event.ctrlKey ? FlagCtrl : 0) |
        (event.altKey ? FlagAlt : 0) |
        (event.getModifierState('AltGraph') ? FlagAltGraph : 0) |
        (event.getModifierState('NumLock') ? FlagNumLock : 0);
    if (TakenKeys.has(event.key) || [...event.key].length === 1) event.preventDefault();
    Queue({code: event.code, key: event.key, flags, timeMs: performance.now()});
  }

  function OnPaste(event) {
    if (!run || !run.running) return;
    event.preventDefault();
    const text = (event.clipboardData.getData('text') || '').replace(/\r\n?/g, '\n');
    const now = performance.now();
    for (const character of text) Queue({code: '', key: character, flags: FlagPasted, timeMs: now});
  }

  function TakeInput(codePointer, codeSize, keyPointer, keySize, flagsPointer) {
    const entry = run.input.shift();
    if (!entry) return -1;
    const module = run.module;
    module.stringToUTF8(entry.code, codePointer, codeSize);
    module.stringToUTF8(entry.key, keyPointer, keySize);
    module.HEAP32[flagsPointer >> 2] = entry.flags;
    return entry.timeMs;
  }

  // --- the wait: the program sleeps until input, its deadline, or the tab
  // being shown again (timers of a hidden tab come late; the clock does not) ---

  function Wait(deadlineMs) {
    return new Promise((resolve) => {
      run.wake = resolve;
      if (run.input.length) return Wake();
      if (deadlineMs >= 0) {
        run.timer = setTimeout(Wake, Math.max(0, Math.ceil(deadlineMs - performance.now())));
      }
    });
  }

  function Wake() {
    if (!run || !run.wake) return;
    clearTimeout(run.timer);
    const wake = run.wake;
    run.wake = null;
    wake();
  }

  // --- the speaker ---

  // Web Audio may only start at a user's gesture. The context sleeps
  // whenever the speaker is silent: a running one renders silence all along.
  function StartAudio() {
    if (audio || !window.AudioContext) return;
    try {
      audio = {context: new AudioContext(), tone: null, bellEnd: 0, sleepTimer: 0};
      audio.gain = audio.context.createGain();
      audio.gain.gain.value = 0.08;
      audio.gain.connect(audio.context.destination);
      audio.context.suspend();
    } catch (error) {
      audio = null;  // no audio, no harm
    }
  }

  function Square(hz, from, until) {
    const oscillator = audio.context.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    oscillator.connect(audio.gain);
    oscillator.start(from);
    if (until !== undefined) oscillator.stop(until);
    ++stats.oscillators;
    return oscillator;
  }

  // Lets the context sleep once the last bell has sounded and no tone is on.
  function SleepWhenSilent() {
    clearTimeout(audio.sleepTimer);
    if (audio.tone) return;
    const left = Math.max(0, audio.bellEnd - audio.context.currentTime);
    audio.sleepTimer = setTimeout(() => {
      if (!audio.tone && audio.context.currentTime >= audio.bellEnd) audio.context.suspend();
    }, left * 1000 + 100);
  }

  // The speaker as the program drives it: 0 the bell, 1 a tone of toneHz,
  // 2 the tone off.
  function Sound(kind, toneHz) {
    run.sounds.push([kind, toneHz]);
    if (!audio) return;
    if (kind !== 2) audio.context.resume();
    const now = audio.context.currentTime;
    if (kind === 0) {  // the bell, after the bells before it
      if (audio.bellEnd - now > MaxWaitingBells * BellPeriodS) return;
      const from = Math.max(now, audio.bellEnd);
      Square(BellHz, from, from + BellSoundS);
      audio.bellEnd = from + BellPeriodS;
    } else if (kind === 1) {  // the program's tone, until switched off
      if (audio.tone) audio.tone.frequency.setValueAtTime(toneHz, now);
      else audio.tone = Square(toneHz, now);
    } else if (audio.tone) {
      audio.tone.stop();
      audio.tone = null;
    }
    SleepWhenSilent();
  }

  // --- files: each one the program writes is offered as a download ---

  function OfferFiles() {
    const fs = run.module.FS, list = $('files');
    let names = [];
    try {
      names = fs.readdir('/pc').filter((name) => name !== '.' && name !== '..');
    } catch (error) {
      return;
    }
    for (const name of names) {
      let stat;
      try {
        stat = fs.stat('/pc/' + name);
      } catch (error) {
        continue;
      }
      if (!fs.isFile(stat.mode)) continue;
      const stamp = stat.mtime.getTime() + ':' + stat.size;
      const known = run.files.get(name);
      if (known && known.stamp === stamp) continue;
      const bytes = fs.readFile('/pc/' + name);
      const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      let link = known && known.link;
      if (!link) {
        const item = document.createElement('li');
        link = document.createElement('a');
        link.download = name;
        link.dataset.file = name;
        item.append(link);
        list.append(item);
      } else {
        URL.revokeObjectURL(link.href);
      }
      link.href = url;
      link.textContent = `${name} (${bytes.length} bytes)`;
      run.files.set(name, {stamp, link, bytes});
    }
    $('filebox').hidden = list.children.length === 0;
  }

  // A file may grow only to the limit: writes past it come back short, and
  // then fail as on a full disk.
  function LimitWrites(module, noSpace) {
    const fs = module.FS, write = fs.write;
    fs.write = (stream, buffer, offset, length, position, canOwn) => {
      if (diskLimit !== null && stream.path && stream.path.startsWith('/pc/')) {
        const at = position === undefined ? stream.position : position;
        const room = Math.max(0, diskLimit - at);
        if (room === 0 && length > 0) throw new fs.ErrnoError(noSpace);
        length = Math.min(length, room);
      }
      return write.call(fs, stream, buffer, offset, length, position, canOwn);
    };
  }

  // --- runs ---

  function Finish(exitCode) {
    run.running = false;
    run.exitCode = exitCode;
    clearTimeout(run.blinkTimer);
    if (audio && audio.tone) {  // a tone still on ends with the program
      audio.tone.stop();
      audio.tone = null;
      SleepWhenSilent();
    }
    cursor.hidden = true;
    $('status').textContent = `${run.name} ended (exit status ${exitCode}). Choose a program to run it again.`;
    document.body.classList.remove('running');
    OfferFiles();
  }

  function LoadScript(name) {
    return new Promise((resolve, reject) => {
      if (window['Start_' + name]) return resolve(window['Start_' + name]);
      const script = document.createElement('script');
      script.src = name + '.js';
      script.onload = () => resolve(window['Start_' + name]);
      script.onerror = () => reject(new Error('cannot load ' + script.src));
      document.head.append(script);
    });
  }

  async function Run(name) {
    if (run && run.running) return;
    const starter = await LoadScript(name);
    $('files').replaceChildren();
    $('filebox').hidden = true;
    shown.cells.fill(0);
    stats.presents = 0;
    stats.firstFrameMs = null;
    run = {name, running: true, input: [], wake: null, timer: 0, blinkTimer: 0, files: new Map(),
           sounds: [],
           exitCode: null, glyphs: null, startMs: performance.now(), module: null};
    const current = run;
    document.body.classList.add('running');
    $('status').textContent = `${Programs[name]} is running. Keys go to the PC.`;
    canvas.focus();
    await starter({
      pcStart(glyphsPointer, noSpace) {
        current.module = this;
        current.glyphs = this.HEAPU8.slice(glyphsPointer, glyphsPointer + 256 * CellHeight);
        current.startMs = performance.now();
        LimitWrites(this, noSpace);
        if (inTheWay) this.FS.mkdir('/pc/' + inTheWay);
      },
      pcPresent: Present,
      pcFinish: Finish,
      pcSound: Sound,
      pcTakeInput: TakeInput,
      pcWait: Wait,
      print: () => {},
      printErr: (text) => console.warn(text),
    });
  }

  // --- the test hook: what the page's tests read back ---

  window.pcTest = {
    run: Run,
    running: () => !!(run && run.running),
    exitCode: () => run && run.exitCode,
    nowMs: () => run ? performance.now() - run.startMs : 0,
    screen: () => ({cells: Array.from(shown.cells), cursor: shown.cursor.slice(), mono: shown.mono}),
    freezeBlink() {
      blinkFrozen = true;
      if (run) Repaint(shown.cells, () => true);
    },
    setDiskLimit: (bytes) => { diskLimit = bytes; },
    setInTheWay: (name) => { inTheWay = name; },
    stats: () => Object.assign({}, stats),
    files: () => run ? [...run.files.keys()] : [],
    sounds: () => run ? run.sounds.slice() : [],
    audio: () => audio ? audio.context.state : 'none',
    waiting: () => !!(run && run.wake),
  };

  // --- the page ---

  if (typeof WebAssembly !== 'object') {
    $('status').textContent = 'This browser cannot run WebAssembly, which the PC needs. ' +
        'Any current Firefox, Chromium, Safari or Edge can.';
    return;
  }
  for (const button of document.querySelectorAll('[data-program]')) {
    button.addEventListener('click', () => Run(button.dataset.program));
  }
  window.addEventListener('keydown', OnKeyDown);
  window.addEventListener('pointerdown', StartAudio);
  window.addEventListener('paste', OnPaste);
  window.addEventListener('resize', FitScreen);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') Wake();
  });
  context.fillRect(0, 0, Width, Height);
  FitScreen();
  const asked = new URLSearchParams(location.search).get('run');
  if (asked in Programs) Run(asked);
})();
