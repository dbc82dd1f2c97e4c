// The page's answers to file calls (linked with --js-library): the page has
// no file system (its data folder is a pack the host reads in memory,
// host/data_pack.h; its scores are in the browser's storage), and a call
// that still reaches one fails as it would for a file that is not there,
// rather than half working on a file system that was left out. Standard
// input reads as ended: no one answers the fatal report's prompt on a page.
mergeInto(LibraryManager.library, {
  fd_read: function (fd, iov, iovcnt, pnum) {
    HEAP32[pnum >> 2] = 0;
    return 0;
  },
  __syscall_open: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_stat64: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_lstat64: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_fstatat64: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_faccessat: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_unlink: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_rename: function () { return -{{{ cDefine('ENOENT') }}}; },
  __syscall_mkdir: function () { return -{{{ cDefine('EROFS') }}}; },
});
