/*
 * Pairs the words for a view's options with numbers, in one constant table per option. Each table
 * ends with a row whose name is null, which marks the end for a reader that has no count, so new
 * rows go above it. In flag tables a row is one bit or a set of bits and rows can be ORed; in
 * choice tables such as switchKind, decorStyle and textureAlign a row is a plain number and only
 * one can apply. A number has meaning only within its own table. Several tables leave each other's
 * bits free so that their values can be combined, and a new bit there has to be checked against
 * the partner table too.
 */
#include "gui/skin/uiviewwords.h"

// Rows stand in the order in which enumerated attributes try them, and some
// words share bits ("animate" also sets "hrepeatmargin"; "edit" and
// "clickthrough" of the switches are one bit).

const UIStyleWord UIViewWords::templateButtons[] = {
	uiStyleWord ("ok", 0x1),
	uiStyleWord ("cancel", 0x2),
	uiStyleWord ("cancel-is-default", 0x80),
	{nullptr, 0, 0}};

// Each row is a ready-made sum of bits. Read against templateStyle, 0xFD is sizable, maximize,
// minimize, closebutton, menu, title and frame; 0xD0 is closebutton, title and frame; 0x8200 is
// noerase and clientmovable. The 0x80000 in "dialogstyle" has no word in templateStyle, so only
// the preset can set it. A bit moved in templateStyle has to be moved here as well.
const UIStyleWord UIViewWords::templatePresets[] = {
	uiStyleWord ("windowstyle", 0xFD),
	uiStyleWord ("panelstyle", 0xD0),
	uiStyleWord ("dialogstyle", 0x800F0),
	uiStyleWord ("skinstyle", 0x8200),
	{nullptr, 0, 0}};

// "closewindow" is the sum of "close-on-enter" and "close-on-escape": 0x20000 + 0x40000 = 0x60000.
// A test for it must compare both bits, since a nonzero AND with 0x60000 is also true when just
// one of them is set.
const UIStyleWord UIViewWords::templateStyle[] = {
	uiStyleWord ("sizable", 0x1),
	uiStyleWord ("maximize", 0x4),
	uiStyleWord ("minimize", 0x8),
	uiStyleWord ("closebutton", 0x10),
	uiStyleWord ("title", 0x40),
	uiStyleWord ("frame", 0x80),
	uiStyleWord ("sizegrip", 0x800),
	uiStyleWord ("menu", 0x20),
	uiStyleWord ("noerase", 0x200),
	uiStyleWord ("focusnavigation", 0x400),
	uiStyleWord ("remembersize", 0x1000),
	uiStyleWord ("rememberpos", 0x2000),
	uiStyleWord ("rememberviews", 0x4000),
	uiStyleWord ("clientmovable", 0x8000),
	uiStyleWord ("closewindow", 0x60000),
	uiStyleWord ("close-on-enter", 0x20000),
	uiStyleWord ("close-on-escape", 0x40000),
	uiStyleWord ("transparent", 0x8000000),
	uiStyleWord ("customlook", 0x10000000),
	uiStyleWord ("noactivate", 0x10000),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::templateViewStyle[] = {
	uiStyleWord ("focusController", 0x1),
	uiStyleWord ("strippable", 0x2),
	uiStyleWord ("alwaysResizeToContent", 0x4),
	{nullptr, 0, 0}};

// The 0x20 part of "animate" has no word of its own. With "hrepeatmargin" alone the value is 0x8,
// and 0x8 AND 0x28 is nonzero, so a test for "animate" has to look at 0x20 or at the whole mask.
const UIStyleWord UIViewWords::imageStyle[] = {
	uiStyleWord ("scale", 0x1),
	uiStyleWord ("hrepeat", 0x2),
	uiStyleWord ("vrepeat", 0x4),
	uiStyleWord ("hrepeatmargin", 0x8),
	uiStyleWord ("vrepeatmargin", 0x10),
	uiStyleWord ("animate", 0x28),
	uiStyleWord ("tiledmargin", 0x80),
	uiStyleWord ("tiledborder", 0x100),
	uiStyleWord ("hcachescale", 0x200),
	uiStyleWord ("vcachescale", 0x400),
	uiStyleWord ("keepaspect", 0x10000),
	{nullptr, 0, 0}};

// "horizontal" and "vertical" are two independent bits here, so a value can carry both or neither.
// In separatedStyle and scrollBarStyle, by contrast, "horizontal" is zero and merely means that
// the vertical bit is missing.
const UIStyleWord UIViewWords::rowColumnStyle[] = {
	uiStyleWord ("horizontal", 0x1),
	uiStyleWord ("vertical", 0x2),
	uiStyleWord ("sizewindow", 0x4),
	uiStyleWord ("wordwrap", 0x10),
	uiStyleWord ("clip", 0x20),
	uiStyleWord ("clipfirst", 0x40),
	uiStyleWord ("equalsize", 0x100),
	uiStyleWord ("equalsizeattached", 0x200),
	uiStyleWord ("table", 0x400),
	uiStyleWord ("wrapkeepsaspect", 0x800),
	uiStyleWord ("stretchmargin", 0x1000),
	uiStyleWord ("stretchspacing", 0x2000),
	uiStyleWord ("stretchviews", 0x4000),
	uiStyleWord ("fitinparent", 0x8000),
	uiStyleWord ("fitinparentattached", 0x10000),
	uiStyleWord ("resizeParents", 0x20000),
	{nullptr, 0, 0}};

// The single bit lies above the highest one in rowColumnStyle, 0x20000, so words from both tables
// can be ORed into one value without a clash.
const UIStyleWord UIViewWords::radioGroupStyle[] = {
	uiStyleWord ("respectValue", 0x80000),
	{nullptr, 0, 0}};

// The rows fill the bits 0x1 to 0x800 without a gap. There is no word for left or top; those sides
// have no bit that could be set or tested.
const UIStyleWord UIViewWords::alignStyle[] = {
	uiStyleWord ("hcenter", 0x1),
	uiStyleWord ("vcenter", 0x2),
	uiStyleWord ("right", 0x4),
	uiStyleWord ("bottom", 0x8),
	uiStyleWord ("hcenterLimitLeft", 0x10),
	uiStyleWord ("hcenterLimitRight", 0x20),
	uiStyleWord ("vcenterLimitTop", 0x40),
	uiStyleWord ("vcenterLimitBottom", 0x80),
	uiStyleWord ("hideclipped", 0x100),
	uiStyleWord ("hadjust", 0x200),
	uiStyleWord ("vadjust", 0x400),
	uiStyleWord ("resizeToChild", 0x800),
	{nullptr, 0, 0}};

// The first four rows agree with exchangeableStyle, but the rest do not: 0x10 is "limitLast" here
// and "animated" there, while "animated" is 0x80 here. A value made with one table must not be
// read with the other.
const UIStyleWord UIViewWords::alternativeStyle[] = {
	uiStyleWord ("resizeToChild", 0x1),
	uiStyleWord ("resizeParents", 0x2),
	uiStyleWord ("requestParentResize", 0x4),
	uiStyleWord ("alwaysActive", 0x8),
	uiStyleWord ("limitLast", 0x10),
	uiStyleWord ("useNormalized", 0x20),
	uiStyleWord ("resize-sets-value", 0x40),
	uiStyleWord ("animated", 0x80),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::exchangeableStyle[] = {
	uiStyleWord ("resizeToChild", 0x1),
	uiStyleWord ("resizeParents", 0x2),
	uiStyleWord ("requestParentResize", 0x4),
	uiStyleWord ("alwaysActive", 0x8),
	uiStyleWord ("animated", 0x10),
	{nullptr, 0, 0}};

// "horizontal" adds no bit, so it cannot be found with an AND; it holds when 0x1 is clear. Written
// together with "vertical" it has no effect, as 0x0 OR 0x1 is 0x1.
const UIStyleWord UIViewWords::separatedStyle[] = {
	uiStyleWord ("horizontal", 0x0),
	uiStyleWord ("vertical", 0x1),
	uiStyleWord ("tl-max", 0x2),
	uiStyleWord ("br-max", 0x4),
	uiStyleWord ("keep-tl", 0x8),
	uiStyleWord ("keep-br", 0x10),
	uiStyleWord ("attach-tl", 0x20),
	uiStyleWord ("update", 0x40),
	uiStyleWord ("simple", 0x100),
	uiStyleWord ("multiple", 0x80),
	uiStyleWord ("no-touch", 0x400),
	uiStyleWord ("reset-dclick", 0x800),
	uiStyleWord ("sep-beneath", 0x2000),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::buttonStyle[] = {
	uiStyleWord ("default", 0x1),
	{nullptr, 0, 0}};

// Plain numbers from 0x0 to 0xB, each used once, and not bits: ORing "onoff" (0x1) with "on" (0x2)
// would give 0x3, which is "off". The row position is not the value either, as "multiple" is the
// fifth row and stands for 0x9. Zero is a real choice, "push".
const UIStyleWord UIViewWords::switchKind[] = {
	uiStyleWord ("push", 0x0),
	uiStyleWord ("onoff", 0x1),
	uiStyleWord ("on", 0x2),
	uiStyleWord ("off", 0x3),
	uiStyleWord ("multiple", 0x9),
	uiStyleWord ("menu", 0x6),
	uiStyleWord ("commandmenu", 0x7),
	uiStyleWord ("repeat", 0x8),
	uiStyleWord ("button", 0x4),
	uiStyleWord ("increment", 0x5),
	uiStyleWord ("notify", 0xA),
	uiStyleWord ("postmessage", 0xB),
	{nullptr, 0, 0}};

// The lowest bit is 0x100, which leaves the low byte free for a number from switchKind. For
// example "menu" with "immediate" makes 0x106, and both parts can be read back.
const UIStyleWord UIViewWords::switchStyle[] = {
	uiStyleWord ("immediate", 0x100),
	uiStyleWord ("rollover", 0x400),
	uiStyleWord ("nodraw", 0x800),
	uiStyleWord ("modifiedclick", 0x1000),
	uiStyleWord ("clickthrough", 0x2000),
	uiStyleWord ("dragtransparent", 0x4000),
	uiStyleWord ("shaped", 0x8000),
	uiStyleWord ("scheme", 0x10000),
	uiStyleWord ("firecommand", 0x20000),
	uiStyleWord ("edit", 0x2000),
	uiStyleWord ("autowidth", 0x1000000),
	uiStyleWord ("autotextcolor", 0x2000000),
	uiStyleWord ("allcaps", 0x4000000),
	uiStyleWord ("hide-inactive", 0x200),
	uiStyleWord ("respectwidth", 0x80000),
	uiStyleWord ("respectheight", 0x100000),
	uiStyleWord ("invert", 0x200000),
	uiStyleWord ("off-on-remove", 0x400000),
	uiStyleWord ("blend", 0x800000),
	{nullptr, 0, 0}};

// Uses just bit 0x1, while checkBoxStyle starts at 0x2, so kind and style fit into one value:
// "cross" with "radio" gives 0x3.
const UIStyleWord UIViewWords::checkBoxKind[] = {
	uiStyleWord ("cross", 0x1),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::checkBoxStyle[] = {
	uiStyleWord ("radio", 0x2),
	uiStyleWord ("usefont", 0x4),
	uiStyleWord ("push", 0x8),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::scrollBarStyle[] = {
	uiStyleWord ("horizontal", 0x0),
	uiStyleWord ("vertical", 0x1),
	{nullptr, 0, 0}};

// Each orientation has a bit of its own, and together they take up 0x1 to 0x20. The words of
// sliderStyle begin at 0x40, apart from two that reach back into this range.
const UIStyleWord UIViewWords::sliderOrientation[] = {
	uiStyleWord ("horizontal", 0x8),
	uiStyleWord ("vertical", 0x1),
	uiStyleWord ("vertical-small", 0x2),
	uiStyleWord ("horizontal-small", 0x10),
	uiStyleWord ("vertical-small-reversed", 0x4),
	uiStyleWord ("horizontal-small-reversed", 0x20),
	{nullptr, 0, 0}};

// "verticalsmallreverse" (0x4) and "horizontalsmallreverse" (0x20) are the same bits as the
// "-small-reversed" words of sliderOrientation, so a reversed small slider can be asked for
// through either table. "multi-handle" is the top bit of a 32-bit value, so such a value turns
// negative in a signed 32-bit integer and is better kept and tested unsigned.
const UIStyleWord UIViewWords::sliderStyle[] = {
	uiStyleWord ("no-reverse", 0x40),
	uiStyleWord ("jump", 0x80),
	uiStyleWord ("touch", 0x100),
	uiStyleWord ("ramp", 0x200),
	uiStyleWord ("relative", 0x4000),
	uiStyleWord ("border", 0x400),
	uiStyleWord ("popup", 0x800),
	uiStyleWord ("volume", 0x1000),
	uiStyleWord ("mousetransparent", 0x2000),
	uiStyleWord ("verticalsmallreverse", 0x4),
	uiStyleWord ("message-loop", 0x8000),
	uiStyleWord ("horizontalsmallreverse", 0x20),
	uiStyleWord ("lightstriplinear", 0x20000),
	uiStyleWord ("lightstriplinearmax", 0x40000),
	uiStyleWord ("lightstripbilinear", 0x80000),
	uiStyleWord ("lightstripauto", 0x100000),
	uiStyleWord ("show-automated-state", 0x200000),
	uiStyleWord ("lightstriphandle", 0x40000000),
	uiStyleWord ("scale", 0x800000),
	uiStyleWord ("tiled", 0x1000000),
	uiStyleWord ("segments", 0x2000000),
	uiStyleWord ("showvalue", 0x4000000),
	uiStyleWord ("split", 0x8000000),
	uiStyleWord ("split-centered", 0x10000000),
	uiStyleWord ("split-reversed", 0x20000000),
	uiStyleWord ("multi-handle", 0x80000000),
	uiStyleWord ("stretch-split-top", 0x10000),
	{nullptr, 0, 0}};

// The numbering differs from that of the plain slider: 0x8 is "jump" here but "horizontal" in
// sliderOrientation, and "horizontal" is 0x2 here. Styles cannot be carried over from one to the
// other as numbers.
const UIStyleWord UIViewWords::rangeSliderStyle[] = {
	uiStyleWord ("vertical", 0x1),
	uiStyleWord ("horizontal", 0x2),
	uiStyleWord ("no-reverse", 0x4),
	uiStyleWord ("jump", 0x8),
	uiStyleWord ("relative", 0x10),
	uiStyleWord ("respectwidth", 0x40),
	uiStyleWord ("respectheight", 0x20),
	{nullptr, 0, 0}};

// A choice of one number, with "circular" as zero. The "linear" here is 0x2, whereas the "linear"
// in knobStyle is bit 0x10, and 0x2 there means "popup-slider"; the two tables therefore need
// separate values.
const UIStyleWord UIViewWords::knobMode[] = {
	uiStyleWord ("circular", 0x0),
	uiStyleWord ("relativ-circular", 0x1),
	uiStyleWord ("linear", 0x2),
	{nullptr, 0, 0}};

// "shaped" and "no-background" are the same bit, 0x80, so once the number is made nothing tells
// which of the two words was written.
const UIStyleWord UIViewWords::knobStyle[] = {
	uiStyleWord ("popup-slider", 0x2),
	uiStyleWord ("rotate-handle", 0x100),
	uiStyleWord ("alphaDial", 0x4),
	uiStyleWord ("showvalue", 0x200),
	uiStyleWord ("invert", 0x8),
	uiStyleWord ("linear", 0x10),
	uiStyleWord ("nodraw", 0x20),
	uiStyleWord ("sizable", 0x40),
	uiStyleWord ("shaped", 0x80),
	uiStyleWord ("no-background", 0x80),
	{nullptr, 0, 0}};

// "sizable" has the same bit as in knobStyle, and the other two lie above that table's highest
// bit, 0x200. Words from both tables can thus be ORed without one changing the meaning of another.
const UIStyleWord UIViewWords::ringKnobStyle[] = {
	uiStyleWord ("sizable", 0x40),
	uiStyleWord ("rollover", 0x400),
	uiStyleWord ("centered", 0x800),
	{nullptr, 0, 0}};

// The words stay at or below 0x40000. The tables editStyle, valueBoxStyle, optionToggleStyle and
// bitmapTextRotation take their bits above that, which lets their words be ORed with these. A new
// text bit above 0x40000 would collide with "immediate", "decrement" or "rotate-90", which all
// start at 0x80000.
const UIStyleWord UIViewWords::textStyle[] = {
	uiStyleWord ("border", 0x1),
	uiStyleWord ("no-title", 0x2),
	uiStyleWord ("title-right", 0x4),
	uiStyleWord ("hide-inactive", 0x8),
	uiStyleWord ("led", 0x20),
	uiStyleWord ("fit-string", 0x80),
	uiStyleWord ("size-display", 0x10),
	uiStyleWord ("transparent", 0x200),
	uiStyleWord ("showdefault", 0x400),
	uiStyleWord ("double-click", 0x800),
	uiStyleWord ("no-navigation", 0x100),
	uiStyleWord ("nodraw", 0x2000),
	uiStyleWord ("autotooltip", 0x1000),
	uiStyleWord ("fit-path", 0x8000),
	uiStyleWord ("right-click", 0x10000),
	uiStyleWord ("autowidth", 0x20000),
	uiStyleWord ("autotextcolor", 0x40),
	uiStyleWord ("allcaps", 0x40000),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::editStyle[] = {
	uiStyleWord ("immediate", 0x80000),
	uiStyleWord ("always-notify", 0x100000),
	uiStyleWord ("no-focus-rightclick", 0x800000),
	{nullptr, 0, 0}};

// Fits around both textStyle and editStyle: 0x200000 lies in the gap that editStyle leaves between
// 0x100000 and 0x800000, and the rest starts at 0x1000000. Words from all three fill one unsigned
// 32-bit value, in which 0x80000000 is the top bit.
const UIStyleWord UIViewWords::valueBoxStyle[] = {
	uiStyleWord ("no-updown", 0x1000000),
	uiStyleWord ("popup-slider", 0x2000000),
	uiStyleWord ("popup-verti-slider", 0x4000000),
	uiStyleWord ("horiz-valuebar", 0x10000000),
	uiStyleWord ("bilinear", 0x20000000),
	uiStyleWord ("no-slider", 0x8000000),
	uiStyleWord ("close-on-return-escape", 0x200000),
	uiStyleWord ("close-after-change", 0x40000000),
	uiStyleWord ("alt-popup-horiz-slider", 0x80000000),
	{nullptr, 0, 0}};

// "transparent" repeats the bit it has in textStyle, and the others lie above that table. They do
// overlap editStyle, where 0x80000 is "immediate" and not "nodropdown", so a menu value cannot
// take edit words as well.
const UIStyleWord UIViewWords::optionMenuStyle[] = {
	uiStyleWord ("transparent", 0x200),
	uiStyleWord ("nodropdown", 0x80000),
	uiStyleWord ("commandmenu", 0x100000),
	uiStyleWord ("testselectable", 0x200000),
	uiStyleWord ("menubreak", 0x400000),
	uiStyleWord ("popupselect", 0x800000),
	uiStyleWord ("popuptree", 0x40000000),
	uiStyleWord ("rollover", 0x1000000),
	uiStyleWord ("invisible", 0x2000000),
	uiStyleWord ("hidefirst", 0x4000000),
	uiStyleWord ("alwaysnotify", 0x8000000),
	uiStyleWord ("usemousecoords", 0x10000000),
	uiStyleWord ("nowheel", 0x20000000),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::optionToggleStyle[] = {
	uiStyleWord ("decrement", 0x80000),
	{nullptr, 0, 0}};

// One bit per angle and not a count of quarter turns: "rotate-270" is 0x200000, not the sum of the
// two rows before it, which would be 0x180000.
const UIStyleWord UIViewWords::bitmapTextRotation[] = {
	uiStyleWord ("rotate-90", 0x80000),
	uiStyleWord ("rotate-180", 0x100000),
	uiStyleWord ("rotate-270", 0x200000),
	uiStyleWord ("rotate-360", 0x400000),
	{nullptr, 0, 0}};

// The paired words are bits of their own and not sums: "updown" is 0x1, while "up" with "down"
// gives 0xC. Code that tests for the single directions does not see the pairs.
const UIStyleWord UIViewWords::upDownBoxStyle[] = {
	uiStyleWord ("updown", 0x1),
	uiStyleWord ("leftright", 0x2),
	uiStyleWord ("up", 0x4),
	uiStyleWord ("down", 0x8),
	uiStyleWord ("left", 0x10),
	uiStyleWord ("right", 0x20),
	uiStyleWord ("transparent", 0x40),
	uiStyleWord ("repeat", 0x80),
	{nullptr, 0, 0}};

// The same word has another bit elsewhere: "autowidth" is 0x1 here, 0x20000 in textStyle and
// 0x1000000 in switchStyle.
const UIStyleWord UIViewWords::labelStyle[] = {
	uiStyleWord ("autowidth", 0x1),
	uiStyleWord ("autoheight", 0x2),
	{nullptr, 0, 0}};

// Not to be mixed with textStyle, where 0x1000 is "autotooltip" and 0x2000 is "nodraw";
// "fit-string" is 0x80 there.
const UIStyleWord UIViewWords::textViewStyle[] = {
	uiStyleWord ("edit", 0x1000),
	uiStyleWord ("fit-string", 0x2000),
	uiStyleWord ("auto-size", 0x4000),
	{nullptr, 0, 0}};

// The eight rows use up the whole low byte, 0xFF, so a further word needs 0x100 or higher. There
// is no word for horizontal, which is simply the absence of 0x1.
const UIStyleWord UIViewWords::expandableStyle[] = {
	uiStyleWord ("vertical", 0x1),
	uiStyleWord ("preload-expansion", 0x4),
	uiStyleWord ("title", 0x2),
	uiStyleWord ("static-expand", 0x10),
	uiStyleWord ("title-expand", 0x20),
	uiStyleWord ("start-expand", 0x8),
	uiStyleWord ("overlap", 0x40),
	uiStyleWord ("animationDeny", 0x80),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::bitmapScaleStyle[] = {
	uiStyleWord ("horizontal", 0x0),
	uiStyleWord ("vertical", 0x1),
	uiStyleWord ("manipulate", 0x2),
	{nullptr, 0, 0}};

// Here "horizontal" is the bit that is set and vertical has no word, the reverse of
// bitmapScaleStyle, where "horizontal" is zero and "vertical" is 0x1.
const UIStyleWord UIViewWords::bitmapDisplayStyle[] = {
	uiStyleWord ("inactive-dimmed", 0x1),
	uiStyleWord ("inactive-nodraw", 0x2),
	uiStyleWord ("horizontal", 0x4),
	uiStyleWord ("blink", 0x8),
	{nullptr, 0, 0}};

// A choice of one number, with some below zero. The cast through int64 extends the sign over all
// 64 bits, so -2 becomes 0xFFFFFFFFFFFFFFFE and gives -2 again when cut to a signed 32-bit
// integer. These rows must not be ORed: -1 has all bits set and would swallow the others. Since
// "workarea" is 0, a zero result does not show that no word matched.
const UIStyleWord UIViewWords::decorStyle[] = {
	uiStyleWord ("workarea", 0),
	uiStyleWord ("dialogframe", 2),
	uiStyleWord ("groupframe", 3),
	uiStyleWord ("solidrect", static_cast<uint64> (int64 (-1))),
	uiStyleWord ("solidroundrect", static_cast<uint64> (int64 (-2))),
	uiStyleWord ("framerect", static_cast<uint64> (int64 (-3))),
	uiStyleWord ("invisible", static_cast<uint64> (int64 (-4))),
	uiStyleWord ("mousedowntrue", static_cast<uint64> (int64 (-5))),
	uiStyleWord ("wheelmovetrue", static_cast<uint64> (int64 (-6))),
	uiStyleWord ("separator", 0x11),
	uiStyleWord ("toptab-inactive", 0xE),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::multiPaneStyle[] = {
	uiStyleWord ("tabsTop", 0x1),
	uiStyleWord ("tabsBottom", 0x2),
	uiStyleWord ("hideTabs", 0x4),
	uiStyleWord ("hideFrame", 0x8),
	uiStyleWord ("skipResize", 0x10),
	uiStyleWord ("respectValue", 0x20),
	uiStyleWord ("noPlatformTabs", 0x40),
	{nullptr, 0, 0}};

// The nineteen rows fill 0x1 to 0x40000 without a gap, 0x7FFFF in sum. The next free bit, 0x80000,
// is already "vlines" in listBoxStyle, so a word added here would end the separation between the
// two tables.
const UIStyleWord UIViewWords::scrollViewStyle[] = {
	uiStyleWord ("hscroll", 0x1),
	uiStyleWord ("vscroll", 0x2),
	uiStyleWord ("title", 0x4),
	uiStyleWord ("titlegap", 0x8),
	uiStyleWord ("border", 0x10),
	uiStyleWord ("outline", 0x20),
	uiStyleWord ("movetitle", 0x40),
	uiStyleWord ("transparent", 0x80),
	uiStyleWord ("transparentcontent", 0x100),
	uiStyleWord ("slavetargetvertical", 0x200),
	uiStyleWord ("slavetargethorizontal", 0x400),
	uiStyleWord ("noscreencopy", 0x800),
	uiStyleWord ("scrollwheelhorizontal", 0x1000),
	uiStyleWord ("displaceneighbours", 0x2000),
	uiStyleWord ("keepeditcontrol", 0x4000),
	uiStyleWord ("autohidehorizontal", 0x8000),
	uiStyleWord ("autohidevertical", 0x10000),
	uiStyleWord ("adjusttargetwidth", 0x20000),
	uiStyleWord ("adjusttargetheight", 0x40000),
	{nullptr, 0, 0}};

// Starts right above scrollViewStyle, so words from both can be ORed. "extLastCol" is bit 34 and
// needs a 64-bit value all the way: cut to 32 bits, 0x400000000 becomes 0 and the option vanishes
// without notice.
const UIStyleWord UIViewWords::listBoxStyle[] = {
	uiStyleWord ("vlines", 0x80000),
	uiStyleWord ("hlines", 0x100000),
	uiStyleWord ("select", 0x200000),
	uiStyleWord ("exclusive", 0x400000),
	uiStyleWord ("selectAlways", 0x800000),
	uiStyleWord ("editMultiSelection", 0x40000000),
	uiStyleWord ("close", 0x10000000),
	uiStyleWord ("extLastCol", 0x400000000),
	uiStyleWord ("keyselection", 0x20000000),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::progressBarStyle[] = {
	uiStyleWord ("border", 0x1),
	uiStyleWord ("nodigits", 0x2),
	uiStyleWord ("animated", 0x4),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::scrollDisplayStyle[] = {
	uiStyleWord ("clickthrough", 0x1),
	uiStyleWord ("nodrag", 0x2),
	uiStyleWord ("scroll-via-modeval", 0x4),
	uiStyleWord ("scroll-on-hover", 0x8),
	uiStyleWord ("only-if-hidden", 0x10),
	{nullptr, 0, 0}};

// The two "sync" words are independent bits, so both can be given, which makes 0xC.
const UIStyleWord UIViewWords::textEditorStyle[] = {
	uiStyleWord ("border", 0x1),
	uiStyleWord ("wordwrap", 0x2),
	uiStyleWord ("sync-on-detach", 0x4),
	uiStyleWord ("sync-on-focus", 0x8),
	{nullptr, 0, 0}};

// "files-only" and "dirs-only" are separate bits; the table does not keep them apart, and both
// together give 0x30.
const UIStyleWord UIViewWords::pathSelectorStyle[] = {
	uiStyleWord ("lable-top", 0x1),
	uiStyleWord ("allow-open-packages", 0x8),
	uiStyleWord ("hide-inactive", 0x2),
	uiStyleWord ("path-must-exists", 0x4),
	uiStyleWord ("files-only", 0x10),
	uiStyleWord ("dirs-only", 0x20),
	{nullptr, 0, 0}};

// These four bits, 0x8 to 0x40, fill the gap that extensibleStyle leaves between 0x4 and 0x80.
// Direction and style can share one value: "right" with "resize" is 0x44.
const UIStyleWord UIViewWords::extensibleDirection[] = {
	uiStyleWord ("left", 0x20),
	uiStyleWord ("right", 0x40),
	uiStyleWord ("top", 0x8),
	uiStyleWord ("bottom", 0x10),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::extensibleStyle[] = {
	uiStyleWord ("separator", 0x1),
	uiStyleWord ("inv", 0x2),
	uiStyleWord ("resize", 0x4),
	uiStyleWord ("full-sep", 0x80),
	uiStyleWord ("reset-sep", 0x100),
	uiStyleWord ("remember-ext", 0x200),
	uiStyleWord ("no-defsize", 0x400),
	uiStyleWord ("no-topleft-enlarge", 0x1000),
	uiStyleWord ("no-bottomright-enlarge", 0x2000),
	uiStyleWord ("sep-beneath-ext", 0x4000),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::hoverPadStyle[] = {
	uiStyleWord ("hesitate", 0x1),
	uiStyleWord ("persist", 0x2),
	uiStyleWord ("modified", 0x4),
	uiStyleWord ("off-on-remove", 0x8),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::dependentContentViewStyle[] = {
	uiStyleWord ("sizewindow", 0x1),
	uiStyleWord ("sizechild", 0x2),
	{nullptr, 0, 0}};

// Plain numbers, not bits: "parent" ORed with "ancestor2" would give 0x3, which is "ancestor3".
// For the ancestor rows the value equals the number in the word. The row for 0x9 is "window", so
// the series cannot go on past "ancestor8" without renumbering what follows.
const UIStyleWord UIViewWords::textureAlign[] = {
	uiStyleWord ("client", 0x0),
	uiStyleWord ("parent", 0x1),
	uiStyleWord ("ancestor2", 0x2),
	uiStyleWord ("ancestor3", 0x3),
	uiStyleWord ("ancestor4", 0x4),
	uiStyleWord ("ancestor5", 0x5),
	uiStyleWord ("ancestor6", 0x6),
	uiStyleWord ("ancestor7", 0x7),
	uiStyleWord ("ancestor8", 0x8),
	uiStyleWord ("window", 0x9),
	uiStyleWord ("monitor", 0xA),
	uiStyleWord ("global", 0xB),
	{nullptr, 0, 0}};

// These bits overlap the numbers of textureAlign, where 0x2 is "ancestor2" and not "scale", so
// alignment and style have to be kept in separate values.
const UIStyleWord UIViewWords::textureStyle[] = {
	uiStyleWord ("tiled", 0x1),
	uiStyleWord ("scale", 0x2),
	{nullptr, 0, 0}};

const UIStyleWord UIViewWords::dragPadStyle[] = {
	uiStyleWord ("ignore-touching", 0x1),
	uiStyleWord ("filled", 0x4),
	uiStyleWord ("framed", 0x2),
	uiStyleWord ("allow-copy", 0x8),
	{nullptr, 0, 0}};

