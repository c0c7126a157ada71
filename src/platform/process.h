// The process as the program finds it: standard streams made safe to use and the write signals ignored.
#pragma once

// Opens /dev/null on any of the three standard streams that is closed (so no file of the program
// takes their numbers), and ignores SIGPIPE and SIGXFSZ so that a reader that went away or a file-size
// limit comes back as an error of the write.
void PrepareProcess();
