// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The engine's parallel loops: one team of threads, each told its number and the team's size.
#pragma once

#include <functional>

// Runs work(k, team) once for each k in 0..team-1, each on a thread of its own, k = 0 on
// the calling thread, and returns team when all have returned. team is count (at least 1)
// or fewer when the system gives no more threads or the address space has no room for them
// (ThreadsThatFit); work starts only once team is known.
// The first exception a call throws is rethrown here, after every call has returned.
unsigned RunOnThreads(unsigned count, const std::function<void(unsigned k, unsigned team)>& work);

// Work on many threads frees in an arena of each thread's. Under glibc's dynamic trim
// threshold (twice the largest buffer freed so far) those arenas never hand the tops of
// their heaps back, and some 8 MB per thread stay resident after a run; a fixed threshold
// gives them back as they are freed. malloc_trim does not shrink the top of a thread's
// arena, so the threshold is low: at 8 MB the tops of 20 arenas still held some 25 MB in
// the editor after a slow run, at 256 KB they hold about 7 MB, with no change in speed of
// either method. Set once for the process, by the first run that needs it.
void TrimArenaTopsOnFree();
