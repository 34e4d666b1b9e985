// Runs before the game's program: mounts the save folder on the browser's IndexedDB and reads what it
// holds, so the program finds its store as a file. Module.resortStorage tells the program how it went:
// 'kept' (progress read), 'fresh' (nothing readable: a new game, kept from now on) or 'refused' (the
// browser gives no IndexedDB: progress lasts while the tab is open).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var dir = '/save';
  FS.mkdir(dir);
  addRunDependency('resort-save');
  var finish = function(state) {
    Module['resortStorage'] = state;
    removeRunDependency('resort-save');
  };
  var refused = function(why) {
    console.warn('Progress will not be kept: this browser refuses IndexedDB (' + why + ')');
    finish('refused');
  };
  var idb = null;
  try {
    idb = window.indexedDB || null;
  } catch (e) {
    refused(e);
    return;
  }
  if (!idb) {
    refused('not available');
    return;
  }
  // Private modes refuse the open with an error event rather than an exception; ask once before mounting.
  var probe;
  try {
    probe = idb.open(dir);
  } catch (e) {
    refused(e);
    return;
  }
  probe.onerror = function(ev) {
    if (ev && ev.preventDefault) ev.preventDefault();
    refused(probe.error ? probe.error.name : 'open failed');
  };
  probe.onblocked = probe.onerror;
  probe.onsuccess = function() {
    probe.result.close();
    FS.mount(IDBFS, {}, dir);
    FS.syncfs(true, function(err) {
      var names = [];
      try {
        names = FS.readdir(dir).filter(function(n) { return n !== '.' && n !== '..'; });
      } catch (e) {}
      if (err) {
        console.warn('Saved progress could not be read (' + err + '); starting a new game');
        names.forEach(function(n) {
          try { FS.unlink(dir + '/' + n); } catch (e) {}
        });
        finish('fresh');
        return;
      }
      finish(names.length ? 'kept' : 'fresh');
    });
  };
});
