/*
 * Unlinks the shared memory object and semaphore named after a reaped process id, ignoring
 * failures.
 */
#include "support/fake_time_files.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>

#include <string>

void RemoveFakeTimeFiles(pid_t reaped) {
  if (reaped <= 0) return;
  const std::string id = std::to_string(reaped);
  shm_unlink(("/faketime_shm_" + id).c_str());
  sem_unlink(("/faketime_sem_" + id).c_str());
}
