// Entry of the interface: the controller starts here.

import { init } from './main/startup.js';

init();
