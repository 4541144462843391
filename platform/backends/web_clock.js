// The page's fine clock, in milliseconds: performance.now itself, bound to its
// object, which the browser calls from WebAssembly in half the time that a
// function of ours calling it takes (the loop reads it a few times a pass).
mergeInto(LibraryManager.library, {
  web_clock_ms: '=performance.now.bind(performance)',
  web_clock_ms__sig: 'd',
});
