// The PC timer's input clock, in hertz: the page's clocks and frequencies count in it.
export const TIMER_CLOCK_HZ = 1193180;
