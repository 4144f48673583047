#pragma once
// UBlinkSwitch: an "onoff" bitmap switch that blinks its pressed frame while
// its value is on and a second, blink value is off, at a rate in blinks per
// minute given as a number or by a rate value.

#include "gui/controls/ubitmapswitch.h"

// Reference counted like every view; GUI thread only. The switch depends on
// the blink and rate values without holding them; it forgets either when it
// goes away. While blinking it is an idle listener of the controller.
class UBlinkSwitch: public USwitch
{
public:
	DECLARE_CMCLASS (UBlinkSwitch, USwitch)

	static constexpr int32 kBlinkStyle = kOnOff | kImmediate;
	static constexpr int32 kMillisecondsPerMinute = 60000;

	// Style "onoff immediate". A rate of 0 gives no period: the switch then
	// does not blink. Either value may be null.
	UBlinkSwitch (const URect& frame, UBitmap* bitmap, UValue* value, UValue* blinkValue, UValue* rateValue,
	              uint32 rate);
	UBlinkSwitch ();
	// Shares the two values and the period, and depends on them too; not
	// blinking.
	UBlinkSwitch (const UBlinkSwitch& other);
	~UBlinkSwitch () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "Idle": the pressed frame in the second half of every period.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	int32 getBlinkPeriod () const { return blinkPeriod; }
	bool isBlinking () const { return blinking; }
	// Borrowed; null when none was given or it went away.
	UValue* getBlinkValue () const { return blinkValue; }
	UValue* getRateValue () const { return rateValue; }

protected:
	// Milliseconds per blink for a rate; 0 when the rate gives none.
	static int32 periodOf (int64 rate);
	bool shouldBlink ();
	void startBlinking ();
	void stopBlinking ();
	void dependOnValues ();

	UValue* blinkValue = nullptr;
	UValue* rateValue = nullptr;
	int32 blinkPeriod = 0;
	bool blinking = false;
};
