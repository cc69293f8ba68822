// GStreamer set up once a process for the players and cameras over it.
#pragma once

#if defined(ZQ_HAVE_GSTREAMER)

// Sets GStreamer up the first time; false when it cannot start (then nothing plays or records).
[[nodiscard]] bool QVPosixStartGStreamer();

#endif
