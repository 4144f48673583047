#pragma once
// Text controls under test: a main scheme of known colours, metrics and
// fonts, a window drawn through a device that notes the texts, fills and
// frames it is asked for, and an owner that notes the edits of a value.

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texttest {

inline std::u16string wide (const String& text)
{
	String copy (text);
	copy.makeWide ();
	return copy.text16 ();
}

inline std::u16string textOf (UValue* value)
{
	String text;
	value->toString (text);
	return wide (text);
}

// Notes what is drawn, in device coordinates.
class NotingDevice: public UPhysicalDrawDevice
{
public:
	struct Text
	{
		std::u16string text;
		Rect rect;
		int32 alignment;
		int32 inset;
		uint32 color;
	};
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset) override
	{
		texts.push_back ({text ? text : u"", rect.rect, alignment, inset, getFont ().getColor ().getARGB ()});
	}
	void fillRect (const URect& rect) override { fills.push_back ({rect.rect, getBrush ().getColor ().getARGB ()}); }
	void frameRect (const URect& rect) override { frames.push_back (rect.rect); }
	void clear ()
	{
		texts.clear ();
		fills.clear ();
		frames.clear ();
	}
	// The texts drawn, in order.
	std::vector<std::u16string> strings () const
	{
		std::vector<std::u16string> all;
		for (const Text& t : texts)
			all.push_back (t.text);
		return all;
	}

	struct Fill
	{
		Rect rect;
		uint32 color;
	};
	std::vector<Text> texts;
	std::vector<Fill> fills;
	std::vector<Rect> frames;
};

// Owner of values: counts the edits and notes the messages.
class Owner: public CmObject
{
public:
	void objectChanged (CmObject* /*changed*/, int32 message) override
	{
		if (message == UValue::kChanged)
			edits++;
	}
	int32 handleMessage (FMessage* message) override
	{
		received.push_back (message->getMessageID ());
		lastTag = message->getInt64 ("Tag");
		lastControl = message->getObject ("Control");
		return answer;
	}
	int32 edits = 0;
	std::vector<std::string> received;
	int64 lastTag = 0;
	CmObject* lastControl = nullptr;
	int32 answer = 1;
};

constexpr uint32 kFieldBack = 0xFF203040;
constexpr uint32 kFieldFore = 0xFFE0E0A0;
constexpr uint32 kFieldInactive = 0xFF808080;
constexpr uint32 kLabel = 0xFF102030;
constexpr uint32 kLabelInactive = 0xFF606060;
constexpr uint32 kLedBack = 0xFF004000;
constexpr uint32 kDefaultText = 0xFFFF8000;
constexpr int32 kBorder = 2;

// A main scheme of its own for each test; views in a window of 400 x 200.
class TextFixture: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Values tell their controls through the update handler.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		savedScheme = UScheme::getMainScheme ();
		if (savedScheme)
			savedScheme->addRef ();
		UScheme* scheme = new UScheme;
		auto color = [scheme] (const char8* name, uint32 argb) {
			scheme->setColor (UScheme::getColorNameIndex (name), UColor (argb), 0);
		};
		color ("datafieldback", kFieldBack);
		color ("datafieldfore", kFieldFore);
		color ("datafieldforeinactive", kFieldInactive);
		color ("labelcolor", kLabel);
		color ("labelcolorinactive", kLabelInactive);
		color ("datafieldledback", kLedBack);
		scheme->setSkinColor ("datafielddefault", UColor (kDefaultText), 0);
		scheme->setMetric (UScheme::getMetricIndex ("datafieldborder"), kBorder);
		scheme->setFont (UScheme::getFontIndex ("label"), UFont (u"Label", 10, 0, 0, 1.0f));
		scheme->setFont (UScheme::getFontIndex ("smalldata"), UFont (u"Small", 9, 0, 0, 1.0f));
		scheme->setFont (UScheme::getFontIndex ("data"), UFont (u"Data", 8, 0, 0, 1.0f));
		UScheme::setMainScheme (scheme);
		scheme->release ();

		device = new NotingDevice;
		window = makeWindow ();
		window->setDrawDevice (device);
	}
	void TearDown () override
	{
		window->removeAllViews ();
		window->setDrawDevice (nullptr);
		window->release ();
		device->release ();
		for (CmObject* object : held)
			object->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		UScheme::setMainScheme (savedScheme);
		if (savedScheme)
			savedScheme->release ();
	}

	template <class T>
	T* keep (T* object)
	{
		held.push_back (object);
		return object;
	}
	void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	// The width the scheme's font of the name gives the text.
	static int32 widthIn (const char8* fontName, const char16* text)
	{
		UFont font = UScheme::getMainScheme ()->getFont (UScheme::getFontIndex (fontName));
		return font.getStringWidth (text);
	}
	// Draws the view as the window's update would.
	void paint (UView* view)
	{
		device->clear ();
		URect whole (0, 0, view->getFrame ().rect.getWidth (), view->getFrame ().rect.getHeight ());
		view->draw (whole);
	}

	UScheme* savedScheme = nullptr;
	NotingDevice* device = nullptr;
	virtual UWindow* makeWindow () { return new UWindow (URect (0, 0, 400, 200), 0, "window"); }

	UWindow* window = nullptr;
	std::vector<CmObject*> held;
};

} // namespace texttest
