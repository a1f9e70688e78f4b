// How many cores this process may run on.
#pragma once

// The CPUs of the process's affinity mask (taskset, cgroup cpusets), at least 1; the
// machine's count when the mask cannot be read.
unsigned UsableCores();
