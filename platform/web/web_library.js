// SPDX-License-Identifier: MIT
// The waits of the browser build: the program's thread is given to the
// browser through Asyncify and taken back when the page wakes it.
mergeInto(LibraryManager.library, {
  tw_wait__deps: ['$Asyncify'],
  tw_wait: function(ms, wake_on_key) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['page'].wait(ms, wake_on_key !== 0, wakeUp);
    });
  },
  tw_halt__deps: ['$Asyncify'],
  tw_halt: function() {
    return Asyncify.handleSleep(function() {});
  },
  tw_finished_run: function(status) {
    Module['page'].finished(status);
  },
});
