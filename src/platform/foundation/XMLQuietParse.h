#pragma once

// While it lives, libxml2 tells the errors it raises on this thread to no one but this object: the
// parser's own reports and those it raises without a parser (a failed encoding conversion, an input that
// breaks off), which the parse options and a reader's own handler do not reach and which would otherwise
// print a server's bytes on the terminal. The handlers it replaces are back when it is destroyed.
//
// Threads: made, asked and destroyed on the thread that parses; one at a time per thread (they nest).
class XMLQuietParse {
  public:
    XMLQuietParse();
    ~XMLQuietParse();
    XMLQuietParse(const XMLQuietParse&) = delete;
    XMLQuietParse& operator=(const XMLQuietParse&) = delete;

    // Whether libxml2 could not read the bytes as text of their declared encoding (or lost its input):
    // what it built of them then is not the answer, whatever recovery made of it.
    bool sawUnreadableBytes() const { return unreadableBytes_; }

  private:
    static void structuredError(void* context, struct _xmlError* error);
    static void genericError(void* context, const char* message, ...);

    void* previousStructuredContext_;
    void (*previousStructured_)(void*, struct _xmlError*);
    void* previousGenericContext_;
    void (*previousGeneric_)(void*, const char*, ...);
    bool unreadableBytes_ = false;
};
