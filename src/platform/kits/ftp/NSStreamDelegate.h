#pragma once

class FTPStream;

// What a stream tells its delegate.
enum class NSStreamEvent {
    openCompleted,     // the server accepted the request
    hasBytesAvailable, // a read will not wait; at the end of the data, once, a read that gives 0
    hasSpaceAvailable, // a write will take at least one byte
    errorOccurred,     // the request failed (refused login or connection, unknown host, missing file, ...)
    endEncountered,    // nothing more will come
};

// Receives a stream's events on the run loop the stream is scheduled in (the main one).
class NSStreamDelegate {
  public:
    virtual ~NSStreamDelegate() = default;
    virtual void stream(FTPStream& aStream, NSStreamEvent eventCode) = 0;
};
