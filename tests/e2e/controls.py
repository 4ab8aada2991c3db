"""The window program's controls as assistive tools meet them. Read by the
desktop scenarios and by the installed package's test (debian/tests), so
that both expect the same names, roles and values."""

# The eleven controls in reading order: name, role, and the value a small
# button or bar tells at start.
CONTROLS = [
    ("Filename", "text", None),
    ("Length", "scroll bar", "1.0 Sec"),
    ("Left Freq", "scroll bar", "440 Hz"),
    ("Right Freq", "scroll bar", "1000 Hz"),
    ("Make File", "push button", None),
    ("Exit", "push button", None),
    ("Info", "push button", None),
    ("Wave", "push button", "Sine"),
    ("Output Mode", "push button", "Stereo"),
    ("Sample Size", "push button", "16 Bit"),
    ("Samples per Second", "push button", "22050"),
]

# The boxes of each window's caption bar where the program draws its frame
# (a Wayland compositor that leaves title bars to the client): the main
# window has the system menu and the minimise box, the Info dialog neither,
# a message box only the system menu (whose Close is its Escape answer).
CAPTION_BOXES = {"Orvanta": {"System Menu", "Minimize"}, "Information": set(),
                 "ATTENTION": {"System Menu"}, "Error": {"System Menu"}}
# What a caption box may be called, the ones no window has among them.
CAPTION_BOX_NAMES = {"System Menu", "Minimize", "Maximize", "Close"}
