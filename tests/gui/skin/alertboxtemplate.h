/*
 * Holds one skin template as a single string: a row of icon and message, an optional check box,
 * and a row of one to three buttons, with the optional parts inside variants that name their
 * condition.
 */
#pragma once
// The alert box's template text as the alert hands it to the builder.

#include "base/ftypes.h"

// The adjacent literals join with nothing between them, so the space that ends a piece such as
// "<rowcol " must stay.
inline const char8* const kAlertBox =
    "<template name=\"AlertBox\" attach=\"all\"> <rowcol style=\"vertical|equalsize\" spacing=\"2,2,0,10\"> <rowcol "
    "style=\"horizontal\" spacing=\"0,0,10,0\"> <view name=\"icon\" size=\"0,0,50,50\"/> <rowcol style=\"vertical\" "
    "spacing=\"0,0,0,10\"> <view name=\"message\" size=\"0,0,180,50\"/> </rowcol> </rowcol> <variant "
    "condition=\"hasNotAgainOption\"> <decor style=\"solidrect\" bgcolor=\"schemeGray30\" size=\"0,0,180+50,20\"> "
    "<checkbox name=\"notAgain\" size=\"2,0,180+50,20\"/> </decor> </variant> <align "
    "style=\"hcenter|resizeToChild\"> <rowcol style=\"horizontal\" spacing=\"0,0,5,0\"> <button name=\"button1\" "
    "style=\"default\" attach=\"left\"/> <variant condition=\"hasButton2\"> <button name=\"button2\" "
    "style=\"default\" attach=\"left\"/> </variant> <variant condition=\"hasButton3\"> <button name=\"button3\" "
    "style=\"default\" attach=\"left\"/> </variant> </rowcol> </align> </rowcol> </template>";
