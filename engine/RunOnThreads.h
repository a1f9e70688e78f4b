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
