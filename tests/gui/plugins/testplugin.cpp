// A plug-in for the plug-in boundary tests, built as a shared library of its
// own that sees only the boundary's interfaces. Every call it receives is
// written to a log that the tests read, so that the order of the operations
// is checked across a real library boundary. Objects are made by kind:
//   "target"      ICommandTarget (option "editor" adds IEditorCommandTarget)
//   "view"        INativePlugView
//   "oldview"     INativePlugViewOld2 (option "old1": INativePlugViewOld only)
//   "value"       the basic value operations and IChangeNotifier
//   "fullvalue"   the whole value interface (IValue) of a plug-in built on
//                 the framework
//   "controller"  IPlugController, ICommandTarget, IApplyTarget,
//                 ISelectionTarget, ISubControllerSource, IPersistentState
//                 and IPlugViewFactory2
//   "provider"    IPlugViewProvider and IPlugFileAccess
// Options are set by name; an option that is not set reads as 0.

#include "gui/app/uvalue.h"
#include "gui/uplugininterfaces.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// C linkage keeps the names unmangled, so that a loader can look them up as plain text. Default
// visibility exports them even where the build hides symbols.
#define PLUGIN_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace testplugin {

// One text for the whole library, made on first use. Entries of different objects therefore stand
// in the order in which the calls arrived.
std::string& log ()
{
	static std::string text;
	return text;
}

// The separator goes in front of an entry only when something is already there: "detach" followed
// by "idle" reads "detach; idle".
void note (const std::string& entry)
{
	if (!log ().empty ())
		log () += "; ";
	log () += entry;
}

// The interfaces an object answers, by identifier.
struct Offer
{
	const uint8* iid;
	// A null face withholds the interface: query passes over the entry as if it were not listed.
	FUnknown* face;
};

// Holds the reference count and the interface lookup for the plug-in's classes. It is no FUnknown
// itself, because the derived classes inherit several interfaces with an FUnknown in each. primary
// picks one of these as the object's identity.
class Object
{
public:
	virtual ~Object ();
	virtual std::vector<Offer> offers () = 0;
	// The interface that stands for the object.
	virtual FUnknown* primary () = 0;

	// Takes a reference before handing the pointer out, so the caller has to release what it gets.
	// An identifier that finds no offer sets the result to null and leaves the count alone.
	tresult query (const uint8* iid, void** obj)
	{
		for (const Offer& offer : offers ())
			if (offer.face && isPlugId (iid, offer.iid))
			{
				grab ();
				*obj = offer.face;
				return kResultOk;
			}
		static constexpr uint8 unknownId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
		// The base identifier is answered with primary, whichever interface was asked. Two
		// pointers can thus be compared to see whether they mean the same object.
		if (isPlugId (iid, unknownId))
		{
			grab ();
			*obj = primary ();
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// Counting starts at one, so the first call returns 2. The counter is a plain integer, so
	// calls on one object must not overlap between threads.
	uint32 grab () { return static_cast<uint32> (++count); }
	uint32 drop ()
	{
		// The remaining count is kept in a local, because the members are gone after the delete
		// and the result is still to be returned.
		int32 left = --count;
		if (left == 0)
			delete this;
		return static_cast<uint32> (left);
	}
	int32 option (const char8* name) const
	{
		// Looks up without inserting, so asking for an option does not create it and the method
		// can stay const.
		auto found = options.find (name);
		return found == options.end () ? 0 : found->second;
	}
	// PlugView calls this before it writes to the log, so a call that throws leaves no entry
	// there.
	void raiseWhenAsked ()
	{
		if (option ("throw"))
			throw std::runtime_error ("plug-in failure");
	}

	std::map<std::string, int32> options;
	std::map<std::string, FUnknown*> objects;  // counted
	// The first reference belongs to whoever called make.
	int32 count = 1;
};

// The three methods are written into the final class, where one definition overrides the one
// inherited through each interface. Defined in Object they would override nothing, as Object does
// not derive from the interfaces.
#define COUNTING                                                                             \
	tresult queryInterface (const uint8* iid, void** obj) override { return query (iid, obj); } \
	uint32 addRef () override { return grab (); }                                             \
	uint32 release () override { return drop (); }

std::string rectText (const int32* rect)
{
	if (!rect)
		return "null";
	// Large enough for the extremes: four numbers of up to 11 characters, three commas and the
	// terminator take 48.
	char text[64];
	std::snprintf (text, sizeof text, "%d,%d,%d,%d", rect[0], rect[1], rect[2], rect[3]);
	return text;
}

//------------------------------------------------------------------------------
class CommandTarget: public Object, public ICommandTarget, public IEditorCommandTarget
{
public:
	COUNTING
	std::vector<Offer> offers () override
	{
		// The casts choose which base's address leaves through the untyped pointer, and a direct
		// conversion to FUnknown would be ambiguous. Options are read at each query, so a test can
		// withdraw or add an interface on a living object.
		return {{ICommandTarget::iid, static_cast<ICommandTarget*> (this)},
		        {IEditorCommandTarget::iid, option ("editor") ? static_cast<IEditorCommandTarget*> (this) : nullptr}};
	}
	FUnknown* primary () override { return static_cast<ICommandTarget*> (this); }
	tresult perform (const char8* category, const char8* name, bool checkOnly) override
	{
		note (std::string ("perform ") + category + "/" + name + (checkOnly ? " check" : " do"));
		// The option's number goes back unchanged as the result code, so a test can have the host
		// see any answer.
		return option ("answer");
	}
	tresult canInterpret (const char8* category, const char8* name) override
	{
		note (std::string ("canInterpret ") + category + "/" + name);
		return option ("editorAnswer");
	}
};

//------------------------------------------------------------------------------
class PlugView: public Object, public INativePlugView
{
public:
	COUNTING
	std::vector<Offer> offers () override { return {{INativePlugView::iid, static_cast<INativePlugView*> (this)}}; }
	FUnknown* primary () override { return static_cast<INativePlugView*> (this); }

	// Answers without looking at the type, which goes to the log. "noHwnd" turns the answer into a
	// refusal.
	tresult supportsWindowType (const char8* type) override
	{
		note (std::string ("supportsWindowType ") + type);
		return option ("noHwnd") ? kResultFalse : kResultOk;
	}
	tresult attachToParent (void* parent, const char8* type) override
	{
		raiseWhenAsked ();
		// Only whether there is a window is logged, not its address, so the expected text is the
		// same in each run.
		note (std::string ("attachToParent ") + (parent ? "window" : "null") + " " + type);
		// Kept so that plugAttachedWindow can report which window arrived.
		attached = parent;
		return kResultOk;
	}
	tresult detach () override
	{
		raiseWhenAsked ();
		note ("detach");
		attached = nullptr;
		return kResultOk;
	}
	tresult wheel (float distance) override
	{
		raiseWhenAsked ();
		// One decimal is written, so 0.5 gives "wheel 0.5". A longer number would be cut at the
		// buffer's end by snprintf.
		char text[32];
		std::snprintf (text, sizeof text, "wheel %.1f", distance);
		note (text);
		return option ("wheelAnswer");
	}
	tresult keyDown (char16 character, int32 keyCode, int32 modifiers) override
	{
		raiseWhenAsked ();
		// The character is written as its number: 'a' without key code or modifiers gives "keyDown
		// 97 0 0".
		note ("keyDown " + std::to_string (character) + " " + std::to_string (keyCode) + " " + std::to_string (modifiers));
		return option ("keyAnswer");
	}
	tresult keyUp (char16 character, int32 keyCode, int32 modifiers) override
	{
		raiseWhenAsked ();
		note ("keyUp " + std::to_string (character) + " " + std::to_string (keyCode) + " " + std::to_string (modifiers));
		return option ("keyAnswer");
	}
	// The size comes from the options and does not follow setExtent, which only logs. The call
	// leaves no log entry, so hosts may ask as often as they like without changing the expected
	// text.
	tresult getExtent (int32* rect) override
	{
		raiseWhenAsked ();
		rect[0] = rect[1] = 0;
		rect[2] = option ("width");
		rect[3] = option ("height");
		return kResultOk;
	}
	// A null rectangle is accepted and logged as "null".
	tresult setExtent (int32* rect) override
	{
		raiseWhenAsked ();
		note ("setExtent " + rectText (rect));
		return kResultOk;
	}
	tresult setFocused (bool state) override
	{
		raiseWhenAsked ();
		note (state ? "setFocused true" : "setFocused false");
		return kResultOk;
	}
	tresult setHostFrame (INativePlugFrame* newFrame) override
	{
		raiseWhenAsked ();
		note (newFrame ? "setHostFrame frame" : "setHostFrame null");
		frame = newFrame;
		return kResultOk;
	}
	tresult isResizable () override
	{
		raiseWhenAsked ();
		return option ("fixed") ? kResultFalse : kResultOk;
	}
	// Moves the right edge and leaves the left edge and the height alone. Integer division drops
	// the remainder: left 5 and right 92 are 87 wide, which becomes 80, so right becomes 85.
	tresult constrainExtent (int32* rect) override
	{
		raiseWhenAsked ();
		// Widths are kept to multiples of ten.
		rect[2] = rect[0] + (rect[2] - rect[0]) / 10 * 10;
		return kResultOk;
	}

	INativePlugFrame* frame = nullptr;  // not counted, as a plug-in would keep it
	// Null before attachToParent and again after detach.
	void* attached = nullptr;
};

//------------------------------------------------------------------------------
class OldPlugView: public Object, public INativePlugViewOld2
{
public:
	COUNTING
	std::vector<Offer> offers () override
	{
		// One pointer answers both identifiers. With "old1" the second is withheld, so that a host
		// has to manage with the first interface alone.
		return {{INativePlugViewOld::iid, static_cast<INativePlugViewOld2*> (this)},
		        {INativePlugViewOld2::iid, option ("old1") ? nullptr : static_cast<INativePlugViewOld2*> (this)}};
	}
	FUnknown* primary () override { return static_cast<INativePlugViewOld2*> (this); }

	// Unlike PlugView, this interface passes no window type, and the "throw" option has no effect
	// in this class.
	tresult attachToParent (void* parent) override
	{
		note (std::string ("attachToParent ") + (parent ? "window" : "null"));
		attached = parent;
		return kResultOk;
	}
	tresult detach () override
	{
		note ("detach");
		attached = nullptr;
		return kResultOk;
	}
	tresult idle () override
	{
		note ("idle");
		return kResultOk;
	}
	tresult wheel (float distance) override
	{
		char text[32];
		std::snprintf (text, sizeof text, "wheel %.1f", distance);
		note (text);
		return kResultOk;
	}
	// The character arrives as a 32-bit number here, where PlugView takes a char16. The log text
	// has the same form for both.
	tresult keyDown (int32 character, int32 keyCode, int32 modifiers) override
	{
		note ("keyDown " + std::to_string (character) + " " + std::to_string (keyCode) + " " + std::to_string (modifiers));
		return option ("keyAnswer");
	}
	tresult setExtent (int32* rect) override
	{
		note ("setExtent " + rectText (rect));
		return kResultOk;
	}
	tresult setFocused (bool state) override
	{
		note (state ? "setFocused true" : "setFocused false");
		return kResultOk;
	}
	tresult getExtent (int32* rect) override
	{
		rect[0] = rect[1] = 0;
		rect[2] = option ("width");
		rect[3] = option ("height");
		return kResultOk;
	}
	tresult setHostFrame (INativePlugFrameOld* newFrame) override
	{
		note (newFrame ? "setHostFrame frame" : "setHostFrame null");
		frame = newFrame;
		return kResultOk;
	}
	tresult keyUp (int32 character, int32 keyCode, int32 modifiers) override
	{
		note ("keyUp " + std::to_string (character) + " " + std::to_string (keyCode) + " " + std::to_string (modifiers));
		return option ("keyAnswer");
	}

	// Not counted. requestPlugResize calls through it, so the host has to set null before its
	// frame goes away.
	INativePlugFrameOld* frame = nullptr;
	void* attached = nullptr;
};

//------------------------------------------------------------------------------
class Value: public Object, public IPlugValueBasic, public IChangeNotifier
{
public:
	COUNTING
	std::vector<Offer> offers () override
	{
		// IPlugValueBasic is not listed: it is reached as the primary, through the pointer make
		// returned or by the base identifier.
		return {{IChangeNotifier::iid, static_cast<IChangeNotifier*> (this)}};
	}
	FUnknown* primary () override { return static_cast<IPlugValueBasic*> (this); }

	void getText (char16 buffer[128]) override
	{
		// A value of 7 reads "v7". The text is plain ASCII, so widening it character by character
		// is enough.
		std::string text = "v" + std::to_string (current);
		size_t i = 0;
		// Stops at 127 so that the terminator still fits into the 128 characters.
		for (; i < text.size () && i < 127; i++)
			buffer[i] = static_cast<char16> (text[i]);
		buffer[i] = 0;
	}
	tresult setText (const char16*) override { return kResultFalse; }
	int32 getValue () override { return current; }
	// Stores the number as given, without limiting it to the range of getMin and getMax, and does
	// not call the listener. Changes are announced through reportPlugChange.
	void setValue (int32 value) override
	{
		note ("setValue " + std::to_string (value));
		current = value;
	}
	int32 getMin () override { return 0; }
	int32 getMax () override { return 10; }
	// There is one place for a listener, so a second one replaces the first. No reference is
	// taken.
	tresult addListener (PlugIn::IValueListener* newListener) override
	{
		note ("addListener");
		listener = newListener;
		return kResultOk;
	}
	tresult removeListener (PlugIn::IValueListener* old) override
	{
		note ("removeListener");
		// Removing a listener that has since been replaced must not drop the current one.
		if (listener == old)
			listener = nullptr;
		return kResultOk;
	}

	int32 current = 0;
	PlugIn::IValueListener* listener = nullptr;
};

//------------------------------------------------------------------------------
// The value interface's second identifier, as the framework stores it.
constexpr uint8 kValueId2[16] = {0xC2, 0xB9, 0x61, 0x2E, 0x2F, 0xAB, 0xC9, 0x47,
                                 0x9C, 0xFB, 0x45, 0x8B, 0xDB, 0x6E, 0x4E, 0x1F};

// Answers to the second identifier and the base identifier. Many operations return fixed values,
// and those that write to the log show which call of the interface the host chose.
class FullValue: public Object, public IValue
{
public:
	COUNTING
	std::vector<Offer> offers () override { return {{kValueId2, static_cast<IValue*> (this)}}; }
	FUnknown* primary () override { return static_cast<IValue*> (this); }

	// Gives an empty text, so a text such as "full5" can only have come from getTextBuffer.
	void getText128 (char16 buffer[128]) override { buffer[0] = 0; }
	tresult setText (const char16*) override { return kResultFalse; }
	int32 getInt () override { return current; }
	// Logged without changing current, unlike setInt.
	void setIntAndEdit (int32 value) override { note ("setValue " + std::to_string (value)); }
	int32 getMin () override { return 0; }
	int32 getMax () override { return 10; }
	void setEditListener (FUnknown*, int32) override {}
	int32 getValueType () override { return 1; }
	int32 getTag () override { return 0; }
	void enableNotification (bool on) override { note (std::string ("setOption ") + (on ? "1" : "0")); }
	void setEnabled (bool) override {}
	bool isEnabled () override { return true; }
	void edit (bool begin) override
	{
		editing = begin;
		note (std::string ("setEditing ") + (begin ? "1" : "0"));
	}
	bool isEditing () override { return editing; }
	// Made for two calls: a null buffer asks for the size, then a second call fills the buffer.
	// For a value of 5 the text is "full5" and the size 6, terminator included.
	void getTextBuffer (char16* buffer, int32* size) override
	{
		const std::string text = "full" + std::to_string (current);
		if (!buffer)
		{
			*size = static_cast<int32> (text.size ()) + 1;
			return;
		}
		int32 i = 0;
		// The incoming size is the buffer's capacity, and one place is kept for the terminator: a
		// size of 3 gives "fu". The capacity must be at least one, since the terminator is written
		// in any case.
		for (; i + 1 < *size && i < static_cast<int32> (text.size ()); i++)
			buffer[i] = static_cast<char16> (text[static_cast<size_t> (i)]);
		buffer[i] = 0;
	}
	tresult setTextEx (const char16*, bool) override { return kResultFalse; }
	// The notify flag is part of the entry: setting 5 with notification gives "setValueNotify 5
	// 1".
	void setInt (int32 value, bool notify) override
	{
		note ("setValueNotify " + std::to_string (value) + (notify ? " 1" : " 0"));
		current = value;
	}
	void setMin (int32 value) override { note ("setMin " + std::to_string (value)); }
	void setMax (int32 value) override { note ("setMax " + std::to_string (value)); }
	float getFloat () override { return 0; }
	float getMinFloat () override { return 0; }
	float getMaxFloat () override { return 0; }
	void setFloat (float, bool) override {}
	void setMinFloat (float) override {}
	void setMaxFloat (float) override {}
	// Fixed, whatever the current value is. A quarter is exact in binary, so it can be compared
	// without a tolerance.
	float getNormalized () override { return 0.25f; }
	void setNormalizedEx (float value, bool notify) override
	{
		char text[48];
		std::snprintf (text, sizeof text, "setNormalized %.2f %d", value, notify ? 1 : 0);
		note (text);
	}
	FUnknown* getOwner () override { return nullptr; }
	bool resetToDefault () override { return false; }
	void setDefaultFloat (float) override {}
	bool getDefaultFloat (float&) override { return false; }
	bool hasOption (int32) override { return false; }
	void setOption (int32, bool) override {}

	int32 current = 0;
	bool editing = false;
};

//------------------------------------------------------------------------------
class Controller: public Object,
                  public IPlugController,
                  public ICommandTarget,
                  public IApplyTarget,
                  public ISelectionTarget,
                  public ISubControllerSource,
                  public PlugIn::IPersistentState,
                  public IPlugViewFactory2
{
public:
	COUNTING
	std::vector<Offer> offers () override
	{
		// "noViews" withholds the view factory, while the other interfaces stay available.
		return {{IPlugController::iid, static_cast<IPlugController*> (this)},
		        {ICommandTarget::iid, static_cast<ICommandTarget*> (this)},
		        {IApplyTarget::iid, static_cast<IApplyTarget*> (this)},
		        {ISelectionTarget::iid, static_cast<ISelectionTarget*> (this)},
		        {ISubControllerSource::iid, static_cast<ISubControllerSource*> (this)},
		        {PlugIn::IPersistentState::iid, static_cast<PlugIn::IPersistentState*> (this)},
		        {IPlugViewFactory2::iid, option ("noViews") ? nullptr : static_cast<IPlugViewFactory2*> (this)}};
	}
	FUnknown* primary () override { return static_cast<IPlugController*> (this); }

	tresult getValue (const char8* name, FUnknown** out) override
	{
		note (std::string ("getValue ") + name);
		// The prefix keeps values apart from other held objects: a value named "gain" is set under
		// "value:gain" and cannot collide with "view".
		auto found = objects.find (std::string ("value:") + name);
		if (found != objects.end ())
		{
			// The caller gets a reference of its own, and the one in the map stays.
			found->second->addRef ();
			*out = found->second;
			return kResultOk;
		}
		*out = nullptr;
		return kResultFalse;
	}
	tresult perform (const char8* category, const char8* name, bool checkOnly) override
	{
		note (std::string ("perform ") + category + "/" + name + (checkOnly ? " check" : " do"));
		return option ("performAnswer");
	}
	tresult apply () override
	{
		note ("apply");
		return option ("applyAnswer");
	}
	tresult selectionChanged (FUnknown* sender) override
	{
		note (sender ? "selectionChanged sender" : "selectionChanged null");
		return kResultOk;
	}
	// Reports success with a null controller, so a host has to test the pointer as well as the
	// result.
	tresult getController (const char8* name, FUnknown** out) override
	{
		note (std::string ("getController ") + name);
		*out = nullptr;
		return kResultOk;
	}
	tresult getClassId (uint8 classId[16]) override
	{
		// Fills in the bytes 0xA0 to 0xAF, a row in which a swapped or missing byte is easy to
		// see.
		for (int32 i = 0; i < 16; i++)
			classId[i] = static_cast<uint8> (0xA0 + i);
		return kResultOk;
	}
	tresult saveState (FUnknown*) override
	{
		note ("saveState");
		return kResultOk;
	}
	tresult loadState (FUnknown*) override
	{
		note ("loadState");
		return kResultOk;
	}
	// The slot works in both directions: it may bring an object with attributes and it takes the
	// view away. The attributes must be read first, because the slot is overwritten at the end.
	// The incoming object is not released here.
	tresult createView (const char8* name, int32* rect, FUnknown** slot) override
	{
		note (std::string ("createView ") + name + " " + rectText (rect));
		IPlugElementAttributes* attributes = nullptr;
		// A successful query returns a counted pointer, which is why the block ends with a
		// release.
		if (*slot && (*slot)->queryInterface (IPlugElementAttributes::iid, reinterpret_cast<void**> (&attributes)) == kResultOk)
		{
			const char8* missing = attributes->getAttribute ("missing");
			note (std::string ("missing ") + (missing ? missing : "null"));
			// Each property is asked with true as the second argument, and the answer is logged
			// behind its name, as in "yes true".
			for (const char8* property : {"t", "one", "yes", "none"})
				note (std::string (property) + (attributes->findPropertyBool (property, true) ? " true" : " false"));
			attributes->release ();
		}
		// The same held view is handed out at each call. Without one the slot is cleared, so the
		// caller does not take the incoming object for a view.
		auto found = objects.find ("view");
		if (found == objects.end ())
		{
			*slot = nullptr;
			return kResultFalse;
		}
		found->second->addRef ();
		*slot = found->second;
		return kResultOk;
	}
};

//------------------------------------------------------------------------------
class Provider: public Object, public IPlugViewProvider, public IPlugFileAccess
{
public:
	COUNTING
	std::vector<Offer> offers () override
	{
		return {{IPlugViewProvider::iid, static_cast<IPlugViewProvider*> (this)},
		        {IPlugFileAccess::iid, static_cast<IPlugFileAccess*> (this)}};
	}
	FUnknown* primary () override { return static_cast<IPlugViewProvider*> (this); }

	tresult getController (const char8* name, FUnknown** out) override
	{
		note (std::string ("getController ") + name);
		// Success is reported even when no controller was set, and the result pointer is then
		// null.
		auto found = objects.find ("controller");
		*out = found == objects.end () ? nullptr : found->second;
		if (*out)
			(*out)->addRef ();
		return kResultOk;
	}
	// Meant to be called for the size first and then with a buffer for the data. The incoming size
	// is not read, so the buffer must hold the whole description.
	tresult getDescription (const char8* name, char8* templateName, char8* data, int32* size) override
	{
		note (std::string ("getDescription ") + name + (data ? " data" : " size"));
		if (templateName)
		{
			// The whole buffer, without a terminator; the template's name is
			// the text up to the first blank.
			std::memset (templateName, ' ', 128);
			// Seven characters, then a zero at index 7, with blanks in the remaining places up to
			// 128.
			std::memcpy (templateName, "Plugged", 7);
			templateName[7] = 0;
			// Overwrites all 128 characters, the zero included, so a reader has to stop at the
			// buffer's length by itself.
			if (option ("unterminatedName"))
				std::memset (templateName, 'N', 128);
		}
		if (size)
			*size = static_cast<int32> (description.size ());
		// The text without its terminator, exactly as many bytes as described.
		if (data)
			std::memcpy (data, description.data (), description.size ());
		return kResultOk;
	}
	tresult reserved1 () override { return kNotImplemented; }
	tresult reserved2 () override { return kNotImplemented; }
	tresult readFile (const char16* path, void* buffer, int32* size) override
	{
		std::string text;
		// Narrows the path character by character, which keeps ASCII names intact. A null path
		// counts as empty.
		for (const char16* c = path; c && *c; c++)
			text += static_cast<char> (*c);
		note ("readFile " + text + (buffer ? " data" : " size"));
		// The content is derived from the path, so a test can see which file was read: "a.txt"
		// gives 21 bytes.
		const std::string content = "file content of " + text;
		if (!buffer)
		{
			*size = static_cast<int32> (content.size ());
			return kResultOk;
		}
		// Checked after the size query, so the size is still reported and the failure comes when
		// the data is asked for.
		if (option ("failRead"))
			return kResultFailed;
		// Copies without a terminator. The buffer must have room for the size reported before.
		std::memcpy (buffer, content.data (), content.size ());
		*size = static_cast<int32> (content.size ());
		return kResultOk;
	}

	// The template carries the name that getDescription puts into templateName, so the two have to
	// be changed together.
	std::string description =
	    "<skin><templates><template name=\"Plugged\" size=\"0,0,80,30\"><view size=\"0,0,80,30\"/></template>"
	    "</templates></skin>";
};

// Leads from the pointer a test holds back to the Object behind it. The entries are not counted
// and do not keep an object alive.
std::map<FUnknown*, Object*>& registry ()
{
	static std::map<FUnknown*, Object*> objects;
	return objects;
}

// Registers the object under the same pointer it returns. The exported functions therefore need
// this pointer; one to another interface of the object, got by a query, may differ and is then not
// found.
template <class Kind>
FUnknown* make ()
{
	auto* object = new Kind;
	registry ()[object->primary ()] = object;
	return object->primary ();
}

Object::~Object ()
{
	// Releasing may destroy another object, which runs this destructor again and removes that
	// object's entry. It is done before the registry is walked, so no iterator is in use
	// meanwhile.
	for (auto& [name, object] : objects)
		object->release ();
	// Searches by object and not by key, because primary can no longer be called: the derived part
	// is already destroyed. erase returns the following entry, so the walk goes on from a valid
	// place.
	for (auto entry = registry ().begin (); entry != registry ().end ();)
		entry = entry->second == this ? registry ().erase (entry) : std::next (entry);
}

Object* find (FUnknown* unknown)
{
	auto found = registry ().find (unknown);
	return found == registry ().end () ? nullptr : found->second;
}

} // namespace testplugin

using namespace testplugin;

// A new object of the kind with one reference for the caller; null for an
// unknown kind.
PLUGIN_EXPORT FUnknown* makePlugObject (const char8* kind)
{
	// A null kind becomes an empty name, which matches no kind.
	std::string name = kind ? kind : "";
	if (name == "target")
		return make<CommandTarget> ();
	if (name == "view")
		return make<PlugView> ();
	if (name == "oldview")
		return make<OldPlugView> ();
	if (name == "value")
		return make<Value> ();
	if (name == "fullvalue")
		return make<FullValue> ();
	if (name == "controller")
		return make<Controller> ();
	if (name == "provider")
		return make<Provider> ();
	return nullptr;
}

// Takes effect at the object's next call, as options are read when needed. A pointer that is not
// registered is ignored.
PLUGIN_EXPORT void setPlugOption (FUnknown* object, const char8* name, int32 value)
{
	if (Object* found = find (object))
		found->options[name] = value;
}

// The object keeps a reference to what it is given under the name.
PLUGIN_EXPORT void setPlugObject (FUnknown* object, const char8* name, FUnknown* value)
{
	if (Object* found = find (object))
	{
		// The new reference is taken before the old one is given back. Otherwise setting the same
		// object again could destroy it in between. The value must not be null.
		value->addRef ();
		FUnknown*& held = found->objects[name];
		if (held)
			held->release ();
		held = value;
	}
}

// Everything the plug-in was asked since the last call, then a fresh log.
PLUGIN_EXPORT const char8* takePlugLog ()
{
	// The copy outlives the clearing of the log. The returned pointer holds until the next call,
	// which overwrites the text.
	static std::string taken;
	taken = log ();
	log ().clear ();
	return taken.c_str ();
}

// The plug view asks its host frame for a size; from another view when asked.
PLUGIN_EXPORT tresult requestPlugResize (FUnknown* view, int32* rect, bool fromAnother)
{
	auto* object = find (view);
	// An unregistered view gives a null object, on which both casts fail, so the answer is
	// kResultFalse. The same answer comes when no frame was set. For "another" view the frame is
	// passed null.
	if (auto* plug = dynamic_cast<PlugView*> (object))
		return plug->frame ? plug->frame->requestResize (fromAnother ? nullptr : plug, rect) : kResultFalse;
	if (auto* old = dynamic_cast<OldPlugView*> (object))
		return old->frame ? old->frame->requestResize (fromAnother ? nullptr : old, rect) : kResultFalse;
	return kResultFalse;
}

// The native window the plug view was attached to, or null.
PLUGIN_EXPORT void* plugAttachedWindow (FUnknown* view)
{
	auto* object = find (view);
	if (auto* plug = dynamic_cast<PlugView*> (object))
		return plug->attached;
	if (auto* old = dynamic_cast<OldPlugView*> (object))
		return old->attached;
	return nullptr;
}

// The value reports a change to its listener; false without one.
PLUGIN_EXPORT bool reportPlugChange (FUnknown* value, int32 current)
{
	// Matches the kind "value" only; a "fullvalue" object gives false.
	auto* plugValue = dynamic_cast<Value*> (find (value));
	if (!plugValue || !plugValue->listener)
		return false;
	// Stored before the listener is told, so that a listener which calls getValue in response
	// reads the new number.
	plugValue->current = current;
	plugValue->listener->update (value, 1);
	return true;
}

// What the value's listener answers to findValue.
PLUGIN_EXPORT tresult findPlugValue (FUnknown* value, const char8* name, FUnknown** out)
{
	auto* plugValue = dynamic_cast<Value*> (find (value));
	// Without a listener the result pointer is left untouched.
	if (!plugValue || !plugValue->listener)
		return kResultFailed;
	return plugValue->listener->findValue (name, out);
}
