#pragma once

// Connections to a server that the ending breaks. Some waits on a server cannot be cut short by a
// progress callback (libcurl reads an FTP store's last reply in steps of a second, asking it only between
// them): once the process is asked to end, each connection noted here is shut down, so such a wait ends at
// once and what the abandoned work made can still be removed within the ending's bound.
namespace EndingConnections {

// A socket that is open and may be shut down by the ending; forget it before closing it.
void note(int socket);
void forget(int socket);

// Shuts down (never closes) every socket noted and not forgotten. TerminationRequest calls it once.
void breakAll();

} // namespace EndingConnections
