# External libraries of the widgets library.
