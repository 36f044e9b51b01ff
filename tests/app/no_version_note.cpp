// An object file like any other of ours, but without the version note.
int tarnwickTestWithoutVersionNote() { return 0; }
