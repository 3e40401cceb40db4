#!/usr/bin/env python3
"""Prints "x y width height" of a widget of a Designer form, in the window.

Each widget's geometry is its parent's, so the offsets add up on the way
down; the form's own rectangle is the window's.
Usage: form_geometry.py FORM.ui WIDGET [--centre]
"""
import sys
import xml.etree.ElementTree as ET


def find(node, x, y, name):
    for w in node.findall('widget'):
        r = w.find("property[@name='geometry']/rect")
        wx = x + int(r.find('x').text) if r is not None else x
        wy = y + int(r.find('y').text) if r is not None else y
        if w.get('name') == name:
            return wx, wy, int(r.find('width').text), int(r.find('height').text)
        found = find(w, wx, wy, name)
        if found:
            return found
    return None


def widget_rect(form, name):
    """(x, y, width, height) of the widget in the window, or None."""
    return find(ET.parse(form).getroot().find('widget'), 0, 0, name)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    found = widget_rect(argv[1], argv[2])
    if not found:
        sys.exit('no widget ' + argv[2])
    x, y, w, h = found
    if '--centre' in argv[3:]:
        print(x + w // 2, y + h // 2)
    else:
        print(x, y, w, h)


if __name__ == '__main__':
    main(sys.argv)
