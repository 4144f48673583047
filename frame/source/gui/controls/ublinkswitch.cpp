/*
 * The two watched values drive everything here: each change they report reaches objectChanged,
 * which refreshes the period and starts or stops the blinking. Starting registers the switch as an
 * idle listener, and each "Idle" message then works out the frame to show from the clock, so no
 * per-blink counter is kept. The destructor undoes both kinds of registration, since the
 * controller and the values would otherwise still refer to the switch.
 */
#include "gui/controls/ublinkswitch.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"

#include <new>

MetaClass UBlinkSwitch::metaClass ("UBlinkSwitch", &createFObject<UBlinkSwitch>, nullptr, &USwitch::metaClass);

UBlinkSwitch::UBlinkSwitch (const URect& frameRect, UBitmap* newBitmap, UValue* newValue, UValue* newBlinkValue,
                            UValue* newRateValue, uint32 rate)
: USwitch (frameRect, newValue, newBitmap, kBlinkStyle), blinkValue (newBlinkValue), rateValue (newRateValue),
  blinkPeriod (periodOf (rate))
{
	dependOnValues ();
	if (blinkValue)
		objectChanged (blinkValue, UValue::kChanged);
	// Replayed after the blink value so that a rate value overrides the period computed from the
	// plain number.
	if (rateValue)
		objectChanged (rateValue, UValue::kChanged);
}

UBlinkSwitch::UBlinkSwitch () = default;

UBlinkSwitch::UBlinkSwitch (const UBlinkSwitch& other)
: USwitch (other), blinkValue (other.blinkValue), rateValue (other.rateValue), blinkPeriod (other.blinkPeriod)
{
	// A copy must hear the values go as well, or it would keep freed pointers.
	dependOnValues ();
}

UBlinkSwitch::~UBlinkSwitch ()
{
	if (blinking && gController)
		gController->removeIdleListener (this);
	blinking = false;
	if (blinkValue)
		blinkValue->removeDependent (this);
	if (rateValue)
		rateValue->removeDependent (this);
	blinkValue = rateValue = nullptr;
}

CmObject* UBlinkSwitch::clone ()
{
	return new (std::nothrow) UBlinkSwitch (*this);
}

void UBlinkSwitch::dependOnValues ()
{
	if (blinkValue)
		blinkValue->addDependent (this);
	// One value may serve both roles; it is then registered once.
	if (rateValue && rateValue != blinkValue)
		rateValue->addDependent (this);
}

// A rate of 120 gives 60000 / 120 = 500 ms. A rate above 60000 divides down to 0 and so does not
// blink either.
int32 UBlinkSwitch::periodOf (int64 rate)
{
	// A rate of 0 (or below) has no period; such a switch does not blink.
	return rate > 0 ? int32 (kMillisecondsPerMinute / rate) : 0;
}

bool UBlinkSwitch::shouldBlink ()
{
	return value && blinkValue && value->getIntValue () > value->getMinValue () &&
	       blinkValue->getIntValue () == blinkValue->getMinValue ();
}

void UBlinkSwitch::startBlinking ()
{
	blinking = true;
	if (gController)
		gController->addIdleListener (this);
}

void UBlinkSwitch::stopBlinking ()
{
	blinking = false;
	if (gController)
		gController->removeIdleListener (this);
	setPressed (false);
	redrawWhole ();
}

void UBlinkSwitch::objectChanged (CmObject* object, int32 message)
{
	if (message == UValue::kDestroyed && object &&
	    (object == static_cast<CmObject*> (blinkValue) || object == static_cast<CmObject*> (rateValue)))
	{
		// Both roles are tested before a pointer is cleared, because the same object may fill
		// both.
		bool isBlink = object == static_cast<CmObject*> (blinkValue);
		bool isRate = object == static_cast<CmObject*> (rateValue);
		static_cast<UValue*> (object)->removeDependent (this);
		if (isBlink)
		{
			if (blinking)
				stopBlinking ();
			blinkValue = nullptr;
		}
		// The rate value goes: the last period stays.
		if (isRate)
			rateValue = nullptr;
	}
	else if (message == UValue::kChanged)
	{
		if (rateValue && object == static_cast<CmObject*> (rateValue))
			blinkPeriod = periodOf (rateValue->getIntValue ());
		if (blinkValue)
		{
			bool wanted = shouldBlink ();
			if (!blinking && wanted)
				startBlinking ();
			else if (blinking && !wanted)
				stopBlinking ();
		}
	}
	USwitch::objectChanged (object, message);
}

int32 UBlinkSwitch::handleMessage (FMessage* message)
{
	if (message->isMessage ("Idle"))
	{
		if (!blinking)
			return 1;
		bool pressed = false;
		if (blinkPeriod > 0)
		{
			// With a period of 500, phases 0 to 250 show the released frame and 251 to 499 the
			// pressed one.
			uint32 phase = currentTicks () % uint32 (blinkPeriod);
			pressed = phase > uint32 (blinkPeriod / 2);
		}
		// Idle messages may come far more often than the frame changes, so only a change redraws.
		if (pressed != isPressed ())
		{
			setPressed (pressed);
			redrawWhole ();
		}
		return 1;
	}
	return USwitch::handleMessage (message);
}
