// The page's return address of a call (__builtin_return_address), which a
// run-time error names: its offset in the module, as the browser's stack trace
// gives it ("wasm-function[12]:0x4a5f"; Chromium and Firefox do), or 0. It
// takes the place of Emscripten's own, which needs USE_OFFSET_CONVERTER: a
// second parse of the whole module, in JavaScript, before the program may start.
mergeInto(LibraryManager.library, {
  emscripten_return_address__deps: [],
  emscripten_return_address: function(level) {
    var callstack = new Error().stack.split('\n');
    if (callstack[0] == 'Error') callstack.shift();
    // This function and its caller go first.
    var match = /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(callstack[level + 2] || '');
    return match ? +match[1] : 0;
  },
});
