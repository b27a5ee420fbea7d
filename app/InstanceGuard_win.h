#pragma once
// The single-instance guard: a mutex that the first interactive run holds until
// it ends, and that a second start finds.
//
// A name in the session's namespace can be taken by any program of the user
// (adware that wants Quillmere gone need only create "Quillmere"), so the guard
// lives in a private namespace whose boundary is the Administrators group: only
// a process with administrator rights can create that namespace, and without
// it a planted mutex of the same name is another object. Where the namespace
// cannot be had (Windows XP and Wine have no private namespaces, and a process
// without administrator rights may not create one), the guard is the session's
// "Quillmere" as before, and a squatter can still keep the program from
// starting there.

#include <windows.h>

#include "system/Handles_win.h"

class InstanceGuard {
public:
    // Takes the guard, or finds that a running instance holds it.
    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when another instance holds the guard: this start hands over to it.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // True when the guard is in the private namespace, false for the session name.
    bool Private() const { return namespace_ != nullptr; }

private:
    // The namespace stays open while the guard is held: the mutex's name
    // resolves in it only while some handle keeps it.
    HANDLE namespace_ = nullptr;
    UniqueHandle mutex_;
    bool heldElsewhere_ = false;
};
