#pragma once

namespace tallowin::runtime {

// Gives the system back the pages of the calling thread's stack below its current frame, but for
// a few pages just beneath it. A thread calls it before it waits for long, and as it ends.
//
// A deep call earlier leaves stack pages that nothing reads again, and under Wine every thread
// starts with the top megabyte of its stack written; a waiting thread would keep those pages for
// as long as it waits, an ended one until the next thread ends. Nothing below the caller's frame
// is in use, so the pages may come back as zeros. Windows keeps only the pages a thread touched
// and takes them out of the working set here; elsewhere this does nothing.
void releaseUnusedStack() noexcept;

}  // namespace tallowin::runtime
