// The hero's sheet (16 x 5 frames of 48 x 48) and the two enemies (8 frames of 40 x 32 each),
// drawn from posed stick skeletons: limbs by two-bone inverse kinematics, then clothes, then
// one outline around the whole figure.

#include "Art.h"

#include <algorithm>
#include <cmath>

namespace {

struct Point {
	double x, y;
};

/// The knee (or elbow) of a two-bone limb from `root` to `end`; `bendSign` picks the side
/// (+1 bends towards +x when the limb hangs down).
Point joint(Point root, Point end, double upper, double lower, double bendSign) {
	double dx = end.x - root.x, dy = end.y - root.y;
	double d = std::clamp(std::hypot(dx, dy), 0.01, upper + lower - 0.01);
	double a = std::acos(std::clamp((upper * upper + d * d - lower * lower) / (2 * upper * d), -1.0, 1.0));
	double base = std::atan2(dy, dx) - bendSign * a;
	return {root.x + std::cos(base) * upper, root.y + std::sin(base) * upper};
}

enum class HeroRow { Run = 0, RunFiring, RunBack, FireBack, Stop };

/// Draws one hero frame into a 48 x 48 canvas.
Canvas heroFrame(const ArtSources &art, HeroRow row, int frame) {
	const Palette &p = art.palette;
	Canvas c(48, 48);
	const double phase = frame / 16.0;
	const bool running = row != HeroRow::Stop;
	const bool aimsBack = row == HeroRow::RunBack || row == HeroRow::FireBack;
	const bool aims = row != HeroRow::Run && row != HeroRow::Stop;
	const bool firing = row == HeroRow::RunFiring || row == HeroRow::FireBack;
	const double recoil = firing && frame % 4 < 2 ? 1.0 : 0.0;

	// Body bob: down as a foot plants, up in the flight between strides.
	double bob = running ? -std::round(std::fabs(std::sin(phase * 4 * M_PI)) * 1.2) : 0.0;
	if (!running)
		bob = (frame >= 4 && frame < 12) ? -1.0 : 0.0; // breathing
	const double lean = running ? 1.0 : 0.0;
	const double back = aimsBack ? -1.0 : 1.0;
	Point hip = {23.0, 29.0 + bob};
	Point shoulder = {24.0 + lean - (aimsBack ? recoil * 0 : recoil), 17.5 + bob};
	if (aimsBack)
		shoulder.x += recoil * 1.0;
	Point head = {25.0 + lean - (aimsBack ? 1.0 : 0.0), 11.5 + bob};

	// Feet: stance sweeps the foot back along the ground, swing lifts it forward again.
	auto foot = [&](double legPhase) -> Point {
		if (!running)
			return {legPhase < 0.5 ? 19.5 : 26.5, 39.5};
		double t = legPhase - std::floor(legPhase);
		if (t < 0.5) {
			double s = t / 0.5;
			return {hip.x + 7.0 - s * 13.0, 39.5};
		}
		double s = (t - 0.5) / 0.5;
		double lift = std::sin(s * M_PI) * 6.5 + (s < 0.4 ? s * 6 : 0);
		return {hip.x - 6.0 + s * 13.0 - std::sin(s * M_PI) * 3.0, 39.5 - lift};
	};
	auto drawLeg = [&](Point ankle, uint8_t trouser, uint8_t boot) {
		Point knee = joint(hip, ankle, 6.4, 6.4, 1.0);
		c.line(hip.x, hip.y, knee.x, knee.y, 3.2, trouser);
		c.line(knee.x, knee.y, ankle.x, ankle.y, 3.0, trouser);
		c.line(ankle.x - 0.5, ankle.y + 0.3, ankle.x + 3.0, ankle.y + 0.9, 2.6, boot);
	};
	auto drawArm = [&](Point hand, uint8_t sleeve, double bend) {
		Point elbow = joint(shoulder, hand, 5.2, 5.2, bend);
		c.line(shoulder.x, shoulder.y, elbow.x, elbow.y, 3.0, sleeve);
		c.line(elbow.x, elbow.y, hand.x, hand.y, 2.6, sleeve);
		c.disc(hand.x, hand.y, 1.3, p["skin"]);
	};

	// Hands: swinging opposite to the legs when running free; pointing the gun when aiming.
	Point nearHand, farHand;
	if (aims) {
		nearHand = {shoulder.x + back * (9.5 - recoil), shoulder.y + 1.5};
		farHand = {shoulder.x + back * (7.5 - recoil), shoulder.y + 2.5};
	} else if (running) {
		double swing = std::sin(phase * 2 * M_PI) * 0.9;
		nearHand = {shoulder.x + std::sin(swing) * 8.0, shoulder.y + std::cos(swing) * 7.5 - 1.0};
		farHand = {shoulder.x - std::sin(swing) * 8.0, shoulder.y + std::cos(swing) * 7.5 - 1.0};
	} else {
		nearHand = {shoulder.x + 3.5, shoulder.y + 8.5};
		farHand = {shoulder.x - 2.0, shoulder.y + 9.0};
	}

	// Far side first, in darker shades.
	drawArm(farHand, p["hillNear"], aims ? -back : -1.0);
	drawLeg(foot(phase + 0.5), p["peatDark"], p["outline"]);

	// The coat: shoulders to hips, its tail flaring behind in the wind.
	double flap = running ? std::sin(phase * 4 * M_PI) * 1.5 + 2.5 : std::sin(phase * 2 * M_PI) * 0.8;
	std::vector<double> coat = {shoulder.x - 4.5, shoulder.y - 1.0, shoulder.x + 3.5, shoulder.y - 1.0,
		hip.x + 5.0, hip.y - 1.0, hip.x + 4.5, hip.y + 4.0, hip.x - 5.0 - flap, hip.y + 4.5 - flap * 0.4,
		hip.x - 4.5, hip.y - 3.0};
	c.polygon(coat, p["coat"]);
	// Light on the front and shoulders, shadow at the back of the tail.
	c.line(shoulder.x + 2.5, shoulder.y, hip.x + 4.0, hip.y + 2.0, 1.0, p["coatLight"]);
	c.line(shoulder.x - 3.5, shoulder.y - 0.5, shoulder.x + 2.5, shoulder.y - 0.5, 1.0, p["coatLight"]);
	c.line(hip.x - 4.0, hip.y - 2.0, hip.x - 4.5 - flap, hip.y + 3.5 - flap * 0.4, 1.0, p["hillNear"]);
	c.line(hip.x - 4.5, hip.y - 1.0, hip.x + 4.5, hip.y - 1.0, 1.0, p["woodLight"]); // belt
	c.set(int(hip.x + 1), int(hip.y - 1), p["woodHi"]); // buckle

	drawLeg(foot(phase), p["peat"], p["peatDark"]);

	// The scarf, trailing behind the neck.
	double wave = std::sin(phase * 2 * M_PI * (running ? 2 : 1));
	c.line(shoulder.x - 3.0, shoulder.y - 2.0, shoulder.x + 3.0, shoulder.y - 2.0, 2.0, p["blood"]);
	// Looking back, the arm points where the scarf would fly: the scarf is wound tight then.
	double tailLength = aimsBack ? 2.0 : running ? 8.0 : 4.0;
	double tailY = shoulder.y - 1.0 + wave * (aimsBack ? 0.5 : 1.5);
	c.line(shoulder.x - 3.0, shoulder.y - 2.0, shoulder.x - 3.0 - tailLength, tailY, 2.0, p["blood"]);
	c.set(int(shoulder.x - 3.0 - tailLength), int(tailY), p["sky5"]);

	// The hood with the face looking forward, or back over the shoulder.
	const double face = aimsBack ? -1.0 : 1.0;
	c.disc(head.x, head.y, 5.6, p["coat"]);
	c.polygon({head.x - face * 2.0, head.y - 5.0, head.x - face * 7.5, head.y - 1.0, head.x - face * 3.0,
		head.y + 2.0}, p["coat"]); // the hood's point
	c.disc(head.x - face * 1.0, head.y - 2.0, 3.0, p["coatLight"]);
	c.disc(head.x - face * 0.5, head.y - 1.5, 2.6, p["coat"]);
	c.ellipse(head.x + face * 2.6, head.y + 0.8, 2.3, 2.9, p["hillNear"]); // the hood's shadow
	c.ellipse(head.x + face * 3.0, head.y + 1.2, 1.7, 2.3, p["skin"]);
	c.set(int(head.x + face * 3.3 + (face > 0 ? 0.0 : -0.5)), int(head.y + 0.5), p["outline"]); // eye

	drawArm(nearHand, p["coatLight"], aims ? -back : -1.0);
	c.outline(p["outline"]);
	return c;
}

} // namespace

Canvas drawHero(const ArtSources &art) {
	Canvas sheet(768, 240);
	for (int row = 0; row < 5; row++)
		for (int frame = 0; frame < 16; frame++)
			sheet.blit(heroFrame(art, HeroRow(row), frame), frame * 48, row * 48);
	return sheet;
}

Canvas drawBogling(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas sheet(320, 32);
	for (int frame = 0; frame < 8; frame++) {
		Canvas c(40, 32);
		const double phase = frame / 8.0;
		const double step = std::sin(phase * 2 * M_PI);
		const double bob = std::round(std::fabs(step) * 1.3);
		const double cy = 15.5 + bob * 0.5;
		// Four stubby legs, the far pair darker, stepping in diagonal pairs.
		for (int leg = 0; leg < 4; leg++) {
			bool far = leg % 2 == 1;
			double x0 = leg < 2 ? 12 : 25;
			double swing = (leg == 0 || leg == 3 ? step : -step) * 3.0;
			double lift = std::max(0.0, (leg == 0 || leg == 3 ? -1 : 1) * std::cos(phase * 2 * M_PI)) * 2.0;
			double fx = x0 + swing + (far ? 2 : 0);
			c.line(x0 + (far ? 2 : 0), cy + 4, fx, 29 - lift, 3.6, far ? p["peatDark"] : p["earth"]);
			c.line(fx - 1, 30 - lift, fx + 2.5, 30 - lift, 1.6, far ? p["outline"] : p["peatDark"]);
		}
		// The body: a mound of peat, moss on its back, hunched forward.
		c.ellipse(19, cy, 14, 9.0 - bob * 0.4, p["peat"]);
		c.ellipse(25, cy - 1, 9, 8, p["peat"]);
		for (int y = 0; y < 32; y++)
			for (int x = 0; x < 40; x++) {
				if (c.get(x, y) != p["peat"])
					continue;
				double n = valueNoise(x, y, 3, 0, 200);
				double rel = (y - (cy - 10)) / 20.0;
				if (rel < 0.38 + (n - 0.5) * 0.3)
					c.set(x, y, n > 0.62 ? p["mossLight"] : (n > 0.3 ? p["moss"] : p["mossDark"]));
				else if (n < 0.3)
					c.set(x, y, p["peatDark"]);
				else if (n > 0.78)
					c.set(x, y, p["earth"]);
			}
		// Heather sprouting from its back.
		for (int i = 0; i < 4; i++) {
			double x = 11 + i * 4.5, top = cy - 13 - (i % 2) * 2 + step * (i % 2 ? 0.8 : -0.8);
			c.line(x, cy - 8, x - 1, top, 1, p["mossDark"]);
			c.set(int(x - 1), int(top), p["heatherLite"]);
			c.set(int(x), int(top + 1), p["heather"]);
		}
		// A wide mouth with a few teeth, and two glowing eyes.
		c.polygon({28, cy + 2, 35.5, cy + 0.5, 34, cy + 5 + bob * 0.5, 27, cy + 5}, p["outline"]);
		c.set(30, int(cy + 2), p["woodHi"]);
		c.set(33, int(cy + 1), p["woodHi"]);
		c.set(31, int(cy + 4 + bob * 0.5), p["woodHi"]);
		c.disc(29.5, cy - 4, 2.0, p["outline"]);
		c.disc(34.0, cy - 3, 1.7, p["outline"]);
		c.set(29, int(cy - 5), p["sun"]);
		c.set(30, int(cy - 4), p["sun"]);
		c.set(34, int(cy - 4), p["sun"]);
		// Drips of bog water falling from its belly.
		c.set(int(16 + frame % 4), int(cy + 9 + frame % 3), p["sky3"]);
		c.outline(p["outline"]);
		sheet.blit(c, frame * 40, 0);
	}
	return sheet;
}

Canvas drawMoorwisp(const ArtSources &art) {
	const Palette &p = art.palette;
	Canvas sheet(320, 32);
	for (int frame = 0; frame < 8; frame++) {
		Canvas c(40, 32);
		const double phase = frame / 8.0;
		const double beat = std::cos(phase * 2 * M_PI); // +1 wings up, -1 wings down
		const double bodyY = 16 - beat * 1.0;
		const Point root = {21, bodyY - 1};
		// Wings: leaf shapes from the shoulder; the far wing darker and a little behind.
		auto wing = [&](double tipX, double tipY, uint8_t fill, uint8_t vein) {
			// A rounded moth wing: discs along the line from the shoulder to the tip, widest
			// two thirds of the way out, with a glowing spot near the tip.
			for (int i = 0; i <= 24; i++) {
				double t = i / 24.0;
				double width = 3.6 * std::pow(std::sin(M_PI * std::min(1.0, t * 0.8 + 0.1)), 0.8);
				c.disc(root.x + (tipX - root.x) * t - 1.5 * t, root.y + (tipY - root.y) * t, width, fill);
			}
			c.line(root.x, root.y, tipX, tipY, 1, vein);
			c.disc(root.x + (tipX - root.x) * 0.72, root.y + (tipY - root.y) * 0.72, 1.4, p["wisp"]);
		};
		wing(8 - beat * 2.5, bodyY - 1 - beat * 12, p["hillFar"], p["heather"]);
		wing(10 - beat * 3, bodyY - 2 - beat * 13, p["heatherLite"], p["heather"]);
		// A trail of wisp light behind it.
		for (int i = 0; i < 4; i++) {
			double tx = 9 - i * 2.5, ty = bodyY + 2 + std::sin(phase * 2 * M_PI + i) * 1.5;
			c.set(int(tx), int(ty), i % 2 ? p["sky4"] : p["wisp"]);
		}
		// The body: a glowing abdomen behind a dark thorax and head.
		c.ellipse(14.5, bodyY + 1.5, 5.5, 3.2, p["wisp"]);
		c.ellipse(13.5, bodyY + 1.0, 3.0, 1.6, p["white"]);
		c.ellipse(21.5, bodyY, 3.5, 3.0, p["hillMid"]);
		c.disc(26.0, bodyY - 0.5, 2.6, p["hillMid"]);
		c.set(27, int(bodyY - 1), p["sun"]);
		c.line(27, bodyY - 3, 31, bodyY - 6 + beat, 1, p["hillMid"]); // feelers
		c.line(26, bodyY - 3, 29, bodyY - 7 + beat, 1, p["hillMid"]);
		c.outline(p["outline"]);
		sheet.blit(c, frame * 40, 0);
	}
	return sheet;
}
