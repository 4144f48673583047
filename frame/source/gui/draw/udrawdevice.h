#pragma once
// The process-wide graphics factory of the draw devices: one engine serves
// the whole process, made on the first drawing need.

class IGraphicsFactory;

// The factory without an added reference. When there is none and create is
// true, the default engine is made first and kept; null when it cannot be.
IGraphicsFactory* getGraphicsFactory (bool create = true);
// Releases the held factory and keeps the new one (null allowed) with a
// reference of its own; the application clears it at shutdown.
void setGraphicsFactory (IGraphicsFactory* factory);
// getGraphicsFactory (true) with one reference for the caller.
IGraphicsFactory* acquireGraphicsFactory ();
