// The suites compiled to WebAssembly run under Node.js: they see the
// process's own environment (the suites read TW_SOURCE_DIR and the like),
// as a native test program does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});
