#pragma once
// Check boxes under test: a mouse whose pointer follows a path, one point per
// round of the tracking loop, and whose button goes up after the last point;
// an owner that logs each edit of a value; a main scheme of known colours.

#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uscheme.h"

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace checktest {

template <class Base>
class Tracked: public Base
{
public:
	using Base::Base;

	// Each round first notes what the test wants to see, then moves on.
	uint16 getMouseButtons () override
	{
		if (step)
			step ();
		rounds++;
		if (rounds > int (path.size ()))
			return 0;
		pointer = path[rounds - 1];
		return 1;
	}
	bool getMousePosition (UPoint& where) override
	{
		where = pointer;
		return true;
	}
	// Pressed, then the pointer at each point in turn, then released; the
	// device's button is held for the press, as a hand holds it.
	bool clickAlong (std::vector<UPoint> points)
	{
		path = std::move (points);
		rounds = 0;
#ifndef _WIN32
		winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
		bool handled = this->mouseDown (UPoint (1, 1));
		winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
#else
		wintesting::pressMouseButton (wintesting::MouseButton::left);
		bool handled = this->mouseDown (UPoint (1, 1));
		wintesting::releaseMouseButton (wintesting::MouseButton::left);
#endif
		return handled;
	}
	bool click () { return clickAlong ({UPoint (1, 1)}); }

	std::function<void ()> step;
	std::vector<UPoint> path;
	UPoint pointer {1, 1};
	int rounds = 0;
};

// Logs the integer of each edit the value reports to its owner.
class EditLog: public CmObject
{
public:
	void objectChanged (CmObject* object, int32 message) override
	{
		if (message == UValue::kChanged)
			if (UValue* value = dynamic_cast<UValue*> (object))
				edits.push_back (value->getIntValue ());
	}
	std::vector<int32> edits;
};

constexpr uint32 kFieldBack = 0xFF203040;
constexpr uint32 kFieldFore = 0xFFE0E0A0;
constexpr uint32 kDialogBack = 0xFF405060;
constexpr uint32 kWindowBack = 0xFF102010;
constexpr uint32 kLabel = 0xFF102030;
constexpr uint32 kLabelInactive = 0xFF606060;

// Installs a main scheme of known colours and a label font for one test and
// puts the previous one back.
class SchemeFixture: public ::testing::Test
{
protected:
	void SetUp () override
	{
		saved = UScheme::getMainScheme ();
		if (saved)
			saved->addRef ();
		UScheme* scheme = new UScheme;
		auto color = [scheme] (const char8* name, uint32 argb) {
			scheme->setColor (UScheme::getColorNameIndex (name), UColor (argb), 0);
		};
		color ("datafieldback", kFieldBack);
		color ("datafieldfore", kFieldFore);
		color ("dialogback", kDialogBack);
		color ("windowback", kWindowBack);
		color ("labelcolor", kLabel);
		color ("labelcolorinactive", kLabelInactive);
		scheme->setFont (UScheme::getFontIndex ("label"), UFont (u"Label", 10, 0, 0, 1.0f));
		scheme->setMetric (UScheme::getMetricIndex ("buttonwidth"), 60);
		scheme->setMetric (UScheme::getMetricIndex ("buttonheight"), 22);
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		for (CmObject* object : held)
			object->release ();
		UScheme::setMainScheme (saved);
		if (saved)
			saved->release ();
	}
	template <class T>
	T* keep (T* object)
	{
		held.push_back (object);
		return object;
	}
	// The width of a text in the main scheme's "label" font.
	static int32 labelWidth (const char16* text)
	{
		UFont font = UScheme::getMainScheme ()->getFont (UScheme::getFontIndex ("label"));
		return font.getStringWidth (text);
	}

	UScheme* saved = nullptr;
	std::vector<CmObject*> held;
};

// A window of a chosen type.
class TypedWindow: public UWindow
{
public:
	explicit TypedWindow (int32 type) : UWindow (URect (0, 0, 300, 200), 0, "window"), windowType (type) {}
	int32 getWindowType () const override { return windowType; }
	int32 windowType;
};

} // namespace checktest
