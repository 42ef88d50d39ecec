#pragma once

// Whether the program starts with the user's desktop session, straight into the tray (--tray).
class Autostart {
 public:
  virtual ~Autostart() = default;

  virtual bool isOn() const = 0;
  // Turns it on or off; a failure is said once on stderr by the backend and changes nothing.
  virtual void set(bool on) = 0;
};
