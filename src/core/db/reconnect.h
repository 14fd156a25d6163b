// Meeting a lost server connection in the middle of long work (an import): was the connection lost, and
// can it be made again once.
#pragma once

#include <functional>

class xDbLink;

// Called after a statement on link failed, once the failed work has been rolled back. Returns false when
// the connection works (the failure was the statement's own), true when the connection had been lost and
// has been made again (the caller repeats the work that was lost with it). Throws xError, naming the
// cause, when it was lost and cannot be made again. A local database is never "lost": false.
// before_reconnect runs once the loss is known, before the new connection is made (the caller drops the
// transaction that died with the old one). known_lost: the failure already said the connection was lost
// (xConnectionLostError: the link has tried to connect again itself); a working connection then means it
// is back.
bool ReconnectIfLost(xDbLink &link, const std::function<void()> &before_reconnect = {},
                     bool known_lost = false);
