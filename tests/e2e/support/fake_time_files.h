// libfaketime keeps its shared state in /dev/shm under the process id of each program it is loaded into
// (faketime_shm_<pid>, sem.faketime_sem_<pid>) and removes it only when that program exits through exit():
// a program killed by a signal, or one that ends with _exit, leaves both files there until reboot.
#pragma once

#include <sys/types.h>

// Removes the two files of a program started under libfaketime, once it has been reaped (before that its
// process id cannot be taken by another program). Files that are not there are no fault.
void RemoveFakeTimeFiles(pid_t reaped);
