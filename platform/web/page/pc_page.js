// The page's side of the browser back end: the canvas that shows video
// memory, its text for screen readers, the keys (a keyboard, a phone's
// keyboard and the row of PC keys) and paste, the speaker through Web
// Audio, the program's files, and the start and stop of each run. The
// program itself, everything that decides what a key means, the drawing of
// the cells and the facts of the PC (its glyphs, colours, looks, blink,
// cursor and bell) are in the WebAssembly module.
'use strict';

(() => {
  const Columns = 80, Rows = 25, CellWidth = 9, CellHeight = 16;
  const Width = Columns * CellWidth, Height = Rows * CellHeight;  // 720x400, as the VGA drew it
  const Programs = {
    zolty: 'Zolty\'s magical request machine',
    tormex: 'Tormex, the application generator',
  };
  // What the request's mail says above its text.
  const MailSubject = 'ascii request';
  // A new row is told to a screen reader once the screen has been still
  // this long, so that a row being typed is not told at every key.
  const SayAfterMs = 300;
  // Stop is Ctrl-Break; a program that has not ended this long after it
  // (where Ctrl-Break is not taken) is ended as on a termination signal.
  const StopGraceMs = 1500;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), cursor = $('cursor'), typing = $('typing');
  const context = canvas.getContext('2d', {alpha: false});

  let run = null;  // the running program: its module, facts, input queue, waiter
  let audio = null;  // {context, tone, bellEnd}
  let everRun = false;
  const shown = {cells: new Uint8Array(Rows * Columns * 2), mono: false, cursor: [0, 0, 0, 0]};

  // --- the screen ---

  function PenOf(attribute) {
    return run.facts.looks[(shown.mono ? 256 : 0) + attribute];
  }

  function BlinkVisible() {
    return Math.floor((performance.now() - run.startMs) / run.facts.blinkHalfMs) % 2 === 0;
  }

  // The hardware cursor: solid scan lines in the foreground of the cell it
  // is on, over the canvas, so that moving it redraws no cell. A program
  // that has ended has no cursor.
  function PlaceCursor() {
    const [row, column, visible, halfBlock] = shown.cursor;
    cursor.hidden = !run || !run.running || !visible || row < 0 || row >= Rows || column < 0 ||
        column >= Columns;
    if (cursor.hidden) return;
    const scale = canvas.clientWidth / Width;
    const [first, last] = run.facts.cursorLines[halfBlock];
    const rgb = run.facts.palette[PenOf(shown.cells[(row * Columns + column) * 2 + 1]) & 15];
    Object.assign(cursor.style, {
      left: canvas.offsetLeft + column * CellWidth * scale + 'px',
      top: canvas.offsetTop + (row * CellHeight + first) * scale + 'px',
      width: CellWidth * scale + 'px',
      height: (last - first + 1) * scale + 'px',
      background: '#' + rgb.toString(16).padStart(6, '0'),
    });
  }

  // Has the module draw the cells that changed since the last frame (all
  // of them, or the last ones again with cellsPointer 0), and the ones whose
  // blink phase changed; only their rectangle goes to the canvas.
  function Repaint(cellsPointer, all) {
    const box = run.module._PageDrawCells(cellsPointer, shown.mono, BlinkVisible(), all);
    if (box >= 0) {
      const top = box & 0xff, bottom = (box >> 8) & 0xff, left = (box >> 16) & 0xff, right = box >>> 24;
      context.putImageData(run.image, 0, 0, left * CellWidth, top * CellHeight,
                           (right - left + 1) * CellWidth, (bottom - top + 1) * CellHeight);
    }
    PlaceCursor();
    ScheduleBlink();
  }

  // Wakes the page at the next change of a blink phase, if anything blinks.
  function ScheduleBlink() {
    clearTimeout(run.blinkTimer);
    if (!run.running || !run.module._PageBlinks()) return;
    const half = run.facts.blinkHalfMs, elapsed = performance.now() - run.startMs;
    const next = (Math.floor(elapsed / half) + 1) * half;
    run.blinkTimer = setTimeout(() => Repaint(0, false), next - elapsed + 1);
  }

  function Present(cellsPointer, mono, row, column, visible, halfBlock) {
    shown.cells.set(run.module.HEAPU8.subarray(cellsPointer, cellsPointer + Rows * Columns * 2));
    const redrawAll = shown.mono !== !!mono || !run.presented;
    shown.mono = !!mono;
    shown.cursor = [row, column, visible, halfBlock];
    run.presented = true;
    Repaint(cellsPointer, redrawAll);
    Mirror();
    OfferFiles();
  }

  // Scales the 720x400 screen to the width of the window (and no taller
  // than the window): by a whole number of device pixels where that fits,
  // so that every pixel stays crisp, and smoothly below one, never cut.
  function FitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const stage = $('stage');
    const fits = Math.min(stage.clientWidth / Width, window.innerHeight / Height);
    let width = Width * fits;
    if (fits >= 1) width = Width * Math.floor(fits * ratio) / ratio;
    canvas.classList.toggle('crisp', fits >= 1);
    canvas.style.width = width + 'px';
    canvas.style.height = width * Height / Width + 'px';
    Object.assign(typing.style, {
      left: canvas.offsetLeft + 'px', top: canvas.offsetTop + 'px',
      width: canvas.style.width, height: canvas.style.height,
    });
    PlaceCursor();
  }

  // The still picture of a program's first screen, before any run.
  function ShowStill(name) {
    if (everRun) return;
    const picture = new Image();
    picture.onload = () => {
      if (!everRun) context.drawImage(picture, 0, 0, Width, Height);
    };
    picture.src = name + '_still.png';
  }

  // --- the screen's text, for screen readers ---

  function RowTexts() {
    const rows = [];
    for (let row = 0; row < Rows; ++row) {
      let text = '';
      for (let column = 0; column < Columns; ++column) {
        text += String.fromCodePoint(run.facts.unicode[shown.cells[(row * Columns + column) * 2]]);
      }
      rows.push(text.replace(/[\s\u00a0]+$/, ''));
    }
    return rows;
  }

  // A word as people write them: letters (no three alike in a row, as art
  // draws with) or a number, with punctuation around.
  function IsWord(token) {
    const core = token.replace(/^["'(*#@]+|[.,:;?!"')]+$/g, '');
    return (/^[A-Za-z]+$/.test(core) && !/(.)\1\1/i.test(core)) || /^[0-9][0-9.:\-]*$/.test(core);
  }

  // The words of a row, without the pictures around them: of the row's
  // parts between wide gaps, those mostly of words.
  function WordsOf(text) {
    return text.split(/\s{2,}/).filter((part) => {
      const tokens = part.trim().split(/\s+/);
      const words = tokens.filter(IsWord);
      return words.some((word) => /[A-Za-z]{2}/.test(word)) && words.length * 2 >= tokens.length;
    }).map((part) => part.trim()).join(' ');
  }

  // The text mirrors every frame; new rows of words are told once the
  // screen stands still: a row that only grew or shrank at its end (an
  // answer being typed) is not told again.
  function Mirror() {
    const rows = RowTexts();
    $('mirror').textContent = rows.join('\n');
    const before = new Set(run.rowTexts);
    for (const [row, text] of rows.entries()) {
      if (before.has(text)) continue;
      const words = WordsOf(text), told = run.toldRows[row];
      if (!words || (told && (words.startsWith(told) || told.startsWith(words)))) continue;
      run.toldRows[row] = words;
      run.toSay.push(words);
    }
    run.rowTexts = rows;
    clearTimeout(run.sayTimer);
    if (run.toSay.length) run.sayTimer = setTimeout(Say, SayAfterMs);
  }

  function Say() {
    if (!run || !run.toSay.length) return;
    const said = $('said'), line = document.createElement('p');
    line.textContent = run.toSay.join('\n');
    run.toSay = [];
    said.append(line);
    while (said.children.length > 20) said.firstElementChild.remove();
  }

  // --- keys and paste ---

  // Keys the programs use are kept from the browser; its own chords (with
  // Ctrl+Shift or the Meta key) are left to it.
  const TakenKeys = new Set(['Enter', 'Tab', 'Backspace', 'Escape', 'Delete', 'Insert', 'Home',
    'End', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Pause',
    'Cancel', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12']);
  const FlagShift = 1, FlagCtrl = 2, FlagAlt = 4, FlagAltGraph = 8, FlagNumLock = 16, FlagPasted = 32,
      FlagStop = 64;

  function Queue(entry) {
    if (!run || !run.running) return;
    run.input.push(entry);
    Wake();
  }

  // Keys go to the PC while the screen has the focus (or nothing has);
  // buttons and links keep theirs.
  function ScreenHasFocus() {
    const focused = document.activeElement;
    return !focused || focused === document.body || focused === typing;
  }

  function OnKeyDown(event) {
    StartAudio();
    if (!run || !run.running || !ScreenHasFocus()) return;
    if (event.ctrlKey && event.shiftKey && event.key === 'Home') {
      event.preventDefault();
      $('stop').focus();
      return;
    }
    if (event.metaKey || (event.ctrlKey && event.shiftKey && !event.altKey)) return;
    // A phone's keyboard names no key: its text comes as input.
    if (event.key === 'Unidentified' || event.key === 'Process' || event.isComposing) return;
    const flags = (event.shiftKey ? FlagShift : 0) | (event.ctrlKey ? FlagCtrl : 0) |
        (event.altKey ? FlagAlt : 0) |
        (event.getModifierState('AltGraph') ? FlagAltGraph : 0) |
        (event.getModifierState('NumLock') ? FlagNumLock : 0);
    if (TakenKeys.has(event.key) || [...event.key].length === 1) event.preventDefault();
    Queue({code: event.code, key: event.key, flags, timeMs: performance.now()});
  }

  // Text typed into the screen's input (a phone's keyboard, a tablet's
  // handwriting): each character as the key that types it.
  function OnTyped(event) {
    if (event.isComposing) return;
    const text = typing.value;
    typing.value = '';
    const now = performance.now();
    for (const character of text.replace(/\r\n?/g, '\n')) {
      Queue({code: '', key: character, flags: FlagPasted, timeMs: now});
    }
  }

  function OnPaste(event) {
    if (!run || !run.running) return;
    event.preventDefault();
    const text = (event.clipboardData.getData('text') || '').replace(/\r\n?/g, '\n');
    const now = performance.now();
    for (const character of text) Queue({code: '', key: character, flags: FlagPasted, timeMs: now});
  }

  // A key of the row under the screen, as the keyboard's own key would go down.
  function OnKeyButton(button) {
    StartAudio();
    const key = button.dataset.key;
    const code = key === '*' ? 'NumpadMultiply' : key;
    Queue({code, key, flags: 'ctrl' in button.dataset ? FlagCtrl : 0, timeMs: performance.now()});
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
    if (!audio) return;
    const facts = run.facts;
    if (kind !== 2) audio.context.resume();
    const now = audio.context.currentTime;
    if (kind === 0) {  // the bell, after the bells before it; dropped while enough wait
      if (audio.bellEnd - now > facts.maxWaitingBells * facts.bellPeriodS) return;
      const from = Math.max(now, audio.bellEnd);
      Square(facts.bellHz, from, from + facts.bellSoundS);
      audio.bellEnd = from + facts.bellPeriodS;
    } else if (kind === 1) {  // the program's tone, until switched off
      if (audio.tone) audio.tone.frequency.setValueAtTime(toneHz, now);
      else audio.tone = Square(toneHz, now);
    } else if (audio.tone) {
      audio.tone.stop();
      audio.tone = null;
    }
    SleepWhenSilent();
  }

  // --- files: each one the program writes is offered as a download, the
  // request also by mail to whoever takes the requests ---

  // A file of code page 437 text as Unicode, its line breaks as mail's.
  function TextOf(bytes) {
    let text = '';
    for (const byte of bytes) {
      text += byte === 0x0d || byte === 0x0a || byte === 0x09 ? String.fromCharCode(byte)
                                                                 : String.fromCodePoint(run.facts.unicode[byte]);
    }
    return text.replace(/\r?\n/g, '\r\n');
  }

  function MailLink(item, bytes) {
    let link = item.querySelector('[data-mail]');
    if (!link) {
      item.append(' ');
      link = document.createElement('a');
      link.dataset.mail = '';
      link.textContent = 'mail it';
      item.append(link);
    }
    link.href = 'mailto:' + encodeURIComponent(run.mailAddress).replace(/%40/g, '@') +
        '?subject=' + encodeURIComponent(MailSubject) + '&body=' + encodeURIComponent(TextOf(bytes));
  }

  function OfferFiles() {
    if (!run.module) return;  // it never started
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
      if (name === 'zolty.req' && run.mailAddress) MailLink(link.parentElement, bytes);
      run.files.set(name, {stamp, link});
    }
    $('filebox').hidden = list.children.length === 0;
  }

  // --- runs ---

  function Finish(exitCode) {
    run.running = false;
    clearTimeout(run.blinkTimer);
    if (audio && audio.tone) {  // a tone still on ends with the program
      audio.tone.stop();
      audio.tone = null;
      SleepWhenSilent();
    }
    PlaceCursor();
    $('status').textContent = `${run.name} ended (exit status ${exitCode}). Choose a program to run it again.`;
    document.body.classList.remove('running');
    $('stop').disabled = true;
    OfferFiles();
    Say();
  }

  // Ends the running program as Ctrl-Break does, or else as a termination
  // signal would.
  function Stop() {
    if (!run || !run.running) return;
    const stopped = run;
    Queue({code: 'Pause', key: 'Pause', flags: FlagCtrl, timeMs: performance.now()});
    setTimeout(() => {
      if (run === stopped && run.running) Queue({code: '', key: '', flags: FlagStop, timeMs: performance.now()});
    }, StopGraceMs);
  }

  function ShowHints(name) {
    for (const hint of document.querySelectorAll('[data-hint]')) {
      hint.hidden = name !== undefined && hint.dataset.hint !== name;
    }
  }

  async function Run(name) {
    if (run && run.running) return;
    everRun = true;
    $('files').replaceChildren();
    $('filebox').hidden = true;
    $('said').replaceChildren();
    shown.cells.fill(0);
    run = {name, running: true, input: [], wake: null, timer: 0, blinkTimer: 0, files: new Map(),
           facts: null, image: null, startMs: performance.now(), module: null, presented: false,
           mailAddress: '', rowTexts: [], toldRows: [], toSay: [], sayTimer: 0};
    const current = run;
    document.body.classList.add('running');
    $('stop').disabled = false;
    ShowHints(name);
    $('status').textContent = `${Programs[name]} is running. Keys go to the PC.`;
    typing.focus({preventScroll: true});
    const module = pcLoad();
    await Start_pc({
      arguments: [name],
      instantiateWasm(imports, receive) {
        module.then((compiled) => WebAssembly.instantiate(compiled, imports)
            .then((instance) => receive(instance, compiled)))
            .catch((error) => {
              Finish(-1);
              $('status').textContent = `${name} could not be loaded: ${error.message}`;
            });
        return {};
      },
      pcStart(facts) {
        current.module = this;
        current.facts = facts;
        current.image = new ImageData(
            new Uint8ClampedArray(this.HEAPU8.buffer, facts.canvas, Width * Height * 4), Width, Height);
        current.startMs = performance.now();
      },
      pcMailAddress(address) {
        current.mailAddress = address;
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

  // --- the page ---

  if (typeof WebAssembly !== 'object' || !window.DecompressionStream) {
    $('status').textContent = 'This browser cannot run WebAssembly, or unpack the PC as it arrives. ' +
        'Any current Firefox, Chromium, Safari or Edge can.';
    return;
  }
  for (const button of document.querySelectorAll('[data-program]')) {
    button.addEventListener('click', () => Run(button.dataset.program));
    for (const event of ['pointerenter', 'focus']) {
      button.addEventListener(event, () => ShowStill(button.dataset.program));
    }
  }
  for (const button of document.querySelectorAll('[data-key]')) {
    // A tap on a key leaves the focus (and a phone's keyboard) where it was.
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => OnKeyButton(button));
  }
  $('stop').addEventListener('click', () => {
    Stop();
    typing.focus({preventScroll: true});  // where the program's last keys go
  });
  canvas.addEventListener('pointerdown', () => typing.focus({preventScroll: true}));
  typing.addEventListener('input', OnTyped);
  typing.addEventListener('compositionend', OnTyped);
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
  if (asked in Programs) {
    Run(asked);
  } else {
    ShowHints();
    ShowStill('zolty');
  }
})();
