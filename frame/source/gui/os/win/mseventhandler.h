#pragma once
// MsEventHandler, the Windows application shell: OLE, the frame window with
// its MDI client, the single-instance hand-off, the frame window procedure,
// the message loop and the keyboard and mouse state.

#include "base/fobject.h"
#include "base/fstring.h"

#include <windows.h>

class UApplication;
class UWindow;
struct Point;
struct UKeyCode;

// The frame window's timer: every tick runs the application controller's idle
// pass, which is how posted messages reach the GUI thread; a poster that must
// not wait for the next tick posts the tick itself (UController::postIdlePass).
enum : UINT_PTR
{
	kFrameTimerID = 1,
	kFrameTimerPeriod = 10  // milliseconds
};

enum : UINT
{
	// The frame posts it to itself for each argument a second start handed
	// over (WM_COPYDATA); its parameters carry nothing, so a post from
	// another process opens nothing that was not handed over.
	kLaunchArgumentMessage = WM_USER + 42,
	// Asks a window whether it is a frame of this shell: it answers kInstanceSignature.
	kInstanceQueryMessage = WM_USER + 43
};

// A second start's WM_COPYDATA: dwData kHandOverTag; the bytes a
// HandOverHeader, then the argument's UTF-16 units (no terminator). The
// sender stops waiting at its deadline and then does the work itself, so the
// receiver refuses the copy once GetTickCount has passed takeBy (a little
// before that deadline): a late copy is never opened a second time.
constexpr ULONG_PTR kHandOverTag = WM_USER + 44;
struct HandOverHeader
{
	DWORD takeBy;    // GetTickCount's value after which the copy is refused
	DWORD reserved;  // 0
};

// What a frame of this shell answers to kInstanceQueryMessage, the same in
// every program built on it.
constexpr LRESULT kInstanceSignature = 0x5A6C6D72;
// What a frame answers to a second start's WM_COPYDATA that it took (0 when
// it refused it): not TRUE, which windows answer to any WM_COPYDATA.
constexpr LRESULT kHandOverTaken = 0x5A6C6D74;

// The shell's side that the application controller calls.
class IPlatformEvents: public FUnknown
{
public:
	virtual bool startup (int32 mode) = 0;
	virtual bool shutdown (bool startupFailed) = 0;
	virtual void activate (UApplication* application) = 0;
	virtual void run () = 0;
	virtual void quit () = 0;
	virtual void flushEvents () = 0;
	virtual void waitAndDispatch () = 0;
	virtual bool hasPendingEvents () = 0;
	virtual bool waitKeyReleased (const UKeyCode& key) = 0;
	virtual bool waitForDoubleClick () = 0;
	virtual uint32 charFromScanCode (uint32 scanCode) = 0;
	virtual bool getMousePosition (Point& where) = 0;
	virtual void setMousePosition (const Point& where) = 0;
	virtual uint32 getMouseButtons () = 0;
	virtual uint32 getModifiers () = 0;
	virtual bool isEscapePressed () = 0;
	virtual bool enableScreenSaver (bool on) = 0;
	virtual void cancelMode () = 0;
	virtual void enterModalWait (bool state) = 0;

	static const FUID iid;
};

class MsEventHandler: public FObject, public IPlatformEvents
{
public:
	DECLARE_FCLASS (MsEventHandler, FObject)

	MsEventHandler ();
	MsEventHandler (const MsEventHandler& other);

	// The process-wide shell, made on first use.
	static IPlatformEvents* instance ();
	static MsEventHandler* object ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// OLE, the frame class, the instance check and the frame; false when
	// another instance runs (after handing it the argument) or the frame was
	// not made.
	bool startup (int32 mode) override;
	// Stops the timer, keeps the placement (mode 0), destroys the frame, ends OLE.
	bool shutdown (bool startupFailed) override;
	// Shows the frame (mode 0), opens the launch argument, brings the frame forward.
	void activate (UApplication* application) override;

	// The loop: waitAndDispatch until quit.
	void run () override;
	void quit () override;
	bool isRunning () const { return running; }
	// Keeps the windows painted during long work without taking user input:
	// keys and button releases met go back to the end of the queue.
	void flushEvents () override;
	void waitAndDispatch () override;
	bool hasPendingEvents () override;
	// Waits while the key is held, swallowing its repeats; false for a key with no Windows key.
	bool waitKeyReleased (const UKeyCode& key) override;
	// True when a second left click comes within the double-click time and box.
	bool waitForDoubleClick () override;
	uint32 charFromScanCode (uint32 scanCode) override;
	bool getMousePosition (Point& where) override;
	void setMousePosition (const Point& where) override;
	// 1 primary, 2 middle, 4 secondary button.
	uint32 getMouseButtons () override;
	// 1 Shift, 2 Alt, 4 Control.
	uint32 getModifiers () override;
	bool isEscapePressed () override;
	bool enableScreenSaver (bool on) override;
	void cancelMode () override;
	void enterModalWait (bool /*state*/) override {}

	// The one dispatch routine. With repost, keys and button releases are
	// posted back to the end of the queue instead.
	LRESULT dispatchMessage (MSG& message, bool repost);

	const MSG& getCurrentMessage () const { return currentMessage; }
	void setCurrentMessage (const MSG& message) { currentMessage = message; }

private:
	bool running;
	bool screenSaverChanged;
	BOOL savedScreenSaverActive;
	MSG currentMessage;
};

// Process-wide state of the shell (GUI thread only).
extern HWND frameWindow;
extern HWND mdiClientWindow;
extern String frameClassName;
extern HINSTANCE instanceHandle;
// Stores the program's module handle, which resource, cursor and module-name
// calls are given; answers it.
HINSTANCE setInstanceHandle (HINSTANCE module);
extern bool keyAlreadyOffered;

// The start-up mode given to startup (1 before).
int32 getStartupMode ();
void setStartupMode (int32 mode);
// What the last startup came to: a frame, a hand-over of the argument to the
// instance that runs, or nothing because no window could be made (no desktop
// or no display).
enum class StartupOutcome
{
	notStarted,
	started,
	handedOver,
	noWindow
};
StartupOutcome getStartupOutcome ();

// The procedure of the frame window class.
LRESULT CALLBACK frameWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The argument of a command line: the text after the first blank that follows
// the program path, trimmed, quotes kept; false when there is none.
bool splitCommandLineArgument (const char16* commandLine, String& out);
// The same for this process's command line.
bool getCommandLineArgument (String& out);
// Overwrites the argument in this process's command line (GetCommandLineW's
// text, which other programs can read) with zeros; the program's path stays.
void wipeCommandLineArgument ();
// Whether the window's process runs this program's image: this process, one
// started from the same program file, or from a copy of it (the same bytes
// under another name or folder, "trackloft (1).exe").
bool runsThisProgram (HWND window);
// Hands a second start's argument to the running instance's frame window
// (WM_COPYDATA, any length, with the deadline of HandOverHeader); true once
// that instance has taken it (answering kHandOverTaken), false when the
// window's process runs another program (nothing is sent then), when its
// thread is hung or did not answer in time, or when it refused it.
bool handOverArgument (HWND running, const String& argument);
// How long handOverArgument waits for the running instance: 10 s, or less
// when a program asks for less (its tests); 0 restores the 10 s.
void setHandOverPatience (UINT milliseconds);
UINT getHandOverPatience ();
// Opens a launch argument for the application: the long form of the path
// (when it fits), without quotes.
void openLaunchArgument (UApplication* application, const char16* text);
// The application closes: from now on a second start's argument is refused,
// and that start does its work itself.
void takeNoMoreHandOvers ();
// The arguments taken from second starts whose opening the ended loop never
// reached: the senders have gone, so each is given to the application,
// which says what becomes of it.
void openArgumentsLeft ();
// Shows the frame in mode 0; other modes keep it hidden.
void showFrameWindow ();
// Hides floating windows when the application goes inactive and shows them
// again when it comes back; records the state with the controller.
void setApplicationActive (bool active);
// Tells the framework window under the pointer that the pointer left it.
void trackPointerLeave ();

// The key path: offers key messages to the controller; true when consumed.
bool handleKeyMessage (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A Windows key message as a framework key code; false when it maps to nothing.
bool translateKeyMessage (LPARAM lParam, WPARAM windowsKey, UKeyCode& out);
// Routes a wheel message to the framework window under the pointer.
bool dispatchMouseWheel (HWND window, WPARAM wParam, LPARAM lParam);
